#include "lab/migrations.h"

#include "lab/point_tiles.h"

namespace vez::lab {
namespace {

// Held while migrating, so that two ingesters starting together apply each migration once.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7316602401)";

}  // namespace

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> list = {
        {1,
         "tests, points, cycles, channel state, events; the ingester's positions",
         {
             // The schema may be there already, made for an ingest role that may not create
             // schemas (README); CREATE SCHEMA IF NOT EXISTS would still ask for the right.
             "DO $$ BEGIN IF to_regnamespace('vez') IS NULL THEN CREATE SCHEMA vez; END IF; END $$",
             // One row per test: what its headers say. test_key is the digest of its files' place
             // and the lines that make a test itself (its headers with the start time, or its
             // first point), so a test read twice, or by two ingesters, is one test, and a new
             // test in reused file names is another.
             R"(CREATE TABLE vez.tests (
                 test_id     bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                 test_key    text NOT NULL UNIQUE,
                 workstation text NOT NULL,
                 analyzer    text NOT NULL,
                 channel     smallint,
                 channels    smallint[] NOT NULL,
                 object_name text NOT NULL,
                 result_file text NOT NULL,
                 program     text NOT NULL,
                 started_at  timestamptz,
                 ended_at    timestamptz,
                 end_reason  text))",
             "CREATE INDEX tests_started_at ON vez.tests (started_at)",
             "CREATE INDEX tests_workstation_channel ON vez.tests (workstation, channel)",
             // Every measured point, the columns of vezctl export's points file. Partitions of
             // 1000 consecutive tests (vez_ingest.points_partition makes them as tests come), so
             // that old tests can be detached or dropped a partition at a time.
             R"(CREATE TABLE vez.points (
                 test_id     bigint NOT NULL,
                 cycle       integer NOT NULL,
                 step        smallint NOT NULL,
                 mode        text NOT NULL,
                 time_s      double precision NOT NULL,
                 test_time_s double precision NOT NULL,
                 voltage_v   double precision NOT NULL,
                 current_a   double precision NOT NULL,
                 esr_ohm     double precision NOT NULL,
                 charge_ah   double precision NOT NULL,
                 energy_wh   double precision NOT NULL) PARTITION BY RANGE (test_id))",
             "CREATE INDEX points_test_time ON vez.points (test_id, test_time_s)",
             // Every CLK line: a step line (step and mode set) or the cycle's own line.
             R"(CREATE TABLE vez.cycles (
                 test_id               bigint NOT NULL REFERENCES vez.tests ON DELETE CASCADE,
                 cycle                 integer NOT NULL,
                 step                  smallint,
                 mode                  text,
                 duration_s            double precision NOT NULL,
                 end_voltage_v         double precision NOT NULL,
                 end_current_a         double precision NOT NULL,
                 esr_ohm               double precision NOT NULL,
                 charge_ah             double precision NOT NULL,
                 energy_wh             double precision NOT NULL,
                 capacitance_f         double precision NOT NULL,
                 esr_charge_ohm        double precision NOT NULL,
                 esr_discharge_ohm     double precision NOT NULL,
                 leakage_current_a     double precision,
                 coulombic_efficiency  double precision,
                 energy_efficiency     double precision))",
             "CREATE INDEX cycles_test_cycle ON vez.cycles (test_id, cycle)",
             R"(CREATE TABLE vez.channel_state (
                 workstation     text NOT NULL,
                 analyzer        text NOT NULL,
                 channel         smallint NOT NULL,
                 mode            text NOT NULL,
                 mode_code       smallint NOT NULL,
                 cycle           bigint NOT NULL,
                 step            smallint NOT NULL,
                 voltage_v       double precision NOT NULL,
                 current_a       double precision NOT NULL,
                 esr_ohm         double precision NOT NULL,
                 link_up         boolean NOT NULL,
                 records_waiting bigint NOT NULL,
                 writing_blocked boolean NOT NULL,
                 test            text NOT NULL,
                 seen_at         timestamptz NOT NULL,
                 published_at    timestamptz NOT NULL DEFAULT now(),
                 PRIMARY KEY (workstation, channel)))",
             R"(CREATE TABLE vez.events (
                 event_id    bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                 at          timestamptz NOT NULL,
                 workstation text NOT NULL,
                 analyzer    text NOT NULL,
                 channel     smallint,
                 kind        text NOT NULL,
                 detail      text NOT NULL))",
             "CREATE INDEX events_at ON vez.events (at)",
             // The ingester's own: which tests a workstation's files hold, how far each file is
             // read (with its first bytes, to know it again), and what a test's reading carries
             // on from one point to the next. Committed with the rows they account for.
             R"(CREATE TABLE vez_ingest.follows (
                 workstation text NOT NULL,
                 name        text NOT NULL,
                 active      boolean NOT NULL DEFAULT true,
                 test_id     bigint REFERENCES vez.tests ON DELETE SET NULL,
                 PRIMARY KEY (workstation, name)))",
             R"(CREATE TABLE vez_ingest.progress (
                 test_id  bigint PRIMARY KEY REFERENCES vez.tests ON DELETE CASCADE,
                 version  bigint NOT NULL DEFAULT 0,
                 carry    double precision[] NOT NULL DEFAULT '{-1,0,0,0,0,0}',
                 finished boolean NOT NULL DEFAULT false))",
             R"(CREATE TABLE vez_ingest.files (
                 test_id     bigint NOT NULL REFERENCES vez.tests ON DELETE CASCADE,
                 part        bigint NOT NULL,
                 path        text NOT NULL,
                 position    bigint NOT NULL,
                 line        bigint NOT NULL,
                 head        bytea NOT NULL,
                 time_format smallint,
                 start_carry double precision[],
                 complete    boolean NOT NULL DEFAULT false,
                 PRIMARY KEY (test_id, part)))",
             R"(CREATE TABLE vez_ingest.event_logs (
                 workstation text PRIMARY KEY,
                 path        text NOT NULL,
                 position    bigint NOT NULL,
                 line        bigint NOT NULL,
                 head        bytea NOT NULL,
                 last_number bigint NOT NULL))",
             R"(CREATE FUNCTION vez_ingest.points_partition(test bigint) RETURNS void
                LANGUAGE plpgsql AS $$
                DECLARE
                    low  bigint := (test / 1000) * 1000;
                    name text := format('points_%s', test / 1000);
                BEGIN
                    IF to_regclass(format('vez.%I', name)) IS NULL THEN
                        PERFORM pg_advisory_xact_lock(7316602402);
                        IF to_regclass(format('vez.%I', name)) IS NULL THEN
                            EXECUTE format('CREATE TABLE vez.%I PARTITION OF vez.points '
                                           'FOR VALUES FROM (%s) TO (%s)', name, low, low + 1000);
                        END IF;
                    END IF;
                END $$)",
         }},
        {2,
         "tiles of points and the spans of cycles, for charts of tests of any length",
         {
             // A tile: the first and last point of a span of test time and the extremes of U and
             // I in it (lab/point_tiles.h); `level` picks the span's length.
             R"(CREATE TABLE vez.point_tiles (
                 test_id         bigint NOT NULL REFERENCES vez.tests ON DELETE CASCADE,
                 level           smallint NOT NULL,
                 bucket          bigint NOT NULL,
                 first_time_s    double precision NOT NULL,
                 first_voltage_v double precision NOT NULL,
                 first_current_a double precision NOT NULL,
                 last_time_s     double precision NOT NULL,
                 last_voltage_v  double precision NOT NULL,
                 last_current_a  double precision NOT NULL,
                 min_voltage_v   double precision NOT NULL,
                 max_voltage_v   double precision NOT NULL,
                 min_current_a   double precision NOT NULL,
                 max_current_a   double precision NOT NULL,
                 PRIMARY KEY (test_id, level, bucket)))",
             R"(CREATE TABLE vez.cycle_spans (
                 test_id      bigint NOT NULL REFERENCES vez.tests ON DELETE CASCADE,
                 cycle        integer NOT NULL,
                 first_time_s double precision NOT NULL,
                 last_time_s  double precision NOT NULL,
                 points       bigint NOT NULL,
                 PRIMARY KEY (test_id, cycle)))",
         },
         buildMissingTiles},
        {3,
         "each point's line in its RAW part, to keep points of the same time in their order",
         {
             // Past an hour in a step the RAW time column has whole seconds: two points of a
             // step may share a time, and only their place in the files orders them. The part is
             // the cycle's; points taken before this column came have none.
             "ALTER TABLE vez.points ADD COLUMN line integer",
         }},
        {4,
         "alerts: notify's position, its rules' conditions, the alerts and their deliveries",
         {
             "DO $$ BEGIN IF to_regnamespace('vez_notify') IS NULL THEN "
             "CREATE SCHEMA vez_notify; END IF; END $$",
             // How far notify has followed vez.events: committed with the alerts it made.
             R"(CREATE TABLE vez_notify.position (
                 one        boolean PRIMARY KEY DEFAULT true CHECK (one),
                 last_event bigint NOT NULL))",
             // Notify starts at the events there are: what happened before it is history.
             "INSERT INTO vez_notify.position (last_event) "
             "SELECT coalesce(max(event_id), 0) FROM vez.events",
             // What a rule keeps between looks: a link lost since, a silence told, the test
             // whose end was told (times in seconds since 1970).
             R"(CREATE TABLE vez_notify.conditions (
                 rule        text NOT NULL,
                 workstation text NOT NULL,
                 channel     smallint NOT NULL,
                 kind        text NOT NULL,
                 state       text NOT NULL,
                 since       double precision NOT NULL,
                 told        boolean NOT NULL,
                 told_at     double precision NOT NULL,
                 analyzer    text NOT NULL,
                 PRIMARY KEY (rule, workstation, channel, kind)))",
             // An alert: the message a rule sends, released when its grouping allows.
             R"(CREATE TABLE vez_notify.alerts (
                 alert_id   bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                 rule       text NOT NULL,
                 kind       text NOT NULL,
                 made_at    timestamptz NOT NULL DEFAULT now(),
                 release_at timestamptz NOT NULL))",
             "CREATE INDEX alerts_rule_kind ON vez_notify.alerts (rule, kind, release_at)",
             R"(CREATE TABLE vez_notify.alert_items (
                 alert_id    bigint NOT NULL REFERENCES vez_notify.alerts ON DELETE CASCADE,
                 item        bigint GENERATED ALWAYS AS IDENTITY,
                 at          text NOT NULL,
                 kind        text NOT NULL,
                 event       text NOT NULL,
                 workstation text NOT NULL,
                 analyzer    text NOT NULL,
                 channel     smallint NOT NULL,
                 test        text NOT NULL,
                 detail      text NOT NULL,
                 text        text NOT NULL,
                 test_id     bigint,
                 PRIMARY KEY (alert_id, item)))",
             // One recipient of an alert: an e-mail address or a webhook, and how it went.
             R"(CREATE TABLE vez_notify.deliveries (
                 delivery_id      bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                 alert_id         bigint NOT NULL REFERENCES vez_notify.alerts ON DELETE CASCADE,
                 via              text NOT NULL CHECK (via IN ('email', 'webhook')),
                 recipient        text NOT NULL,
                 style            text NOT NULL DEFAULT '',
                 state            text NOT NULL DEFAULT 'pending'
                                  CHECK (state IN ('pending', 'retrying', 'sent', 'failed')),
                 attempts         integer NOT NULL DEFAULT 0,
                 first_attempt_at timestamptz,
                 next_at          timestamptz NOT NULL,
                 sent_at          timestamptz,
                 last_reply       text NOT NULL DEFAULT ''))",
             "CREATE INDEX deliveries_due ON vez_notify.deliveries (next_at) "
             "WHERE state IN ('pending', 'retrying')",
             // Each attempt is committed as attempted before it is made: one that a crash cut
             // short stays so, and the delivery is made again with the same identity.
             R"(CREATE TABLE vez_notify.attempts (
                 delivery_id bigint NOT NULL REFERENCES vez_notify.deliveries ON DELETE CASCADE,
                 attempt     integer NOT NULL,
                 started_at  timestamptz NOT NULL DEFAULT now(),
                 outcome     text NOT NULL CHECK (outcome IN ('attempted', 'sent', 'failed')),
                 reply       text NOT NULL DEFAULT '',
                 PRIMARY KEY (delivery_id, attempt)))",
         }},
        {5,
         "the cell registry: cells, their families and the tests linked to a cell by hand",
         {
             "DO $$ BEGIN IF to_regnamespace('vez') IS NULL THEN CREATE SCHEMA vez; END IF; END $$",
             // A family is a model of cell; a cell may name one, or carry its own maker and
             // chemistry, or both (its own values come first).
             R"(CREATE TABLE vez.cell_families (
                 family              text PRIMARY KEY,
                 maker               text,
                 chemistry           text,
                 nominal_capacity_ah double precision CHECK (nominal_capacity_ah > 0),
                 notes               text NOT NULL DEFAULT ''))",
             R"(CREATE TABLE vez.cells (
                 cell_id             bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                 ident               text NOT NULL UNIQUE CHECK (ident <> '' AND ident = btrim(ident)),
                 family              text REFERENCES vez.cell_families ON UPDATE CASCADE,
                 maker               text,
                 chemistry           text,
                 nominal_capacity_ah double precision CHECK (nominal_capacity_ah > 0),
                 batch               text,
                 received_on         date,
                 notes               text NOT NULL DEFAULT '',
                 added_at            timestamptz NOT NULL DEFAULT now()))",
             "CREATE INDEX cells_batch ON vez.cells (batch)",
             // What `vezctl cells link` says of a test, over what its object's name says.
             R"(CREATE TABLE vez.test_cells (
                 test_id   bigint PRIMARY KEY REFERENCES vez.tests ON DELETE CASCADE,
                 cell_id   bigint NOT NULL REFERENCES vez.cells ON DELETE CASCADE,
                 linked_at timestamptz NOT NULL DEFAULT now()))",
             "CREATE INDEX test_cells_cell ON vez.test_cells (cell_id)",
             // Every test of a known cell: linked by hand, or its object's name is the cell's
             // identifier or begins with it and a blank (the longest such identifier wins).
             R"(CREATE VIEW vez.cell_tests AS
                 SELECT t.test_id, c.cell_id, c.ident, l.test_id IS NOT NULL AS linked
                 FROM vez.tests t
                 LEFT JOIN vez.test_cells l ON l.test_id = t.test_id
                 JOIN LATERAL (
                     SELECT c.cell_id, c.ident FROM vez.cells c
                     WHERE c.cell_id = l.cell_id OR (l.test_id IS NULL AND (
                         t.object_name = c.ident OR
                         left(t.object_name, length(c.ident) + 1) = c.ident || ' '))
                     ORDER BY length(c.ident) DESC LIMIT 1) c ON true)",
             // The registry's role (README) writes these and reads the tests, nothing else.
             R"(DO $$ BEGIN IF to_regrole('vez_registry') IS NOT NULL THEN
                 GRANT SELECT, INSERT, UPDATE, DELETE
                     ON vez.cells, vez.cell_families, vez.test_cells TO vez_registry;
                 GRANT SELECT ON vez.tests, vez.cell_tests TO vez_registry;
                 END IF; END $$)",
         }},
        {6,
         "remote control: accounts, the program library, requests to workstations, the audit",
         {
             "DO $$ BEGIN IF to_regnamespace('vez_control') IS NULL THEN "
             "CREATE SCHEMA vez_control; END IF; END $$",
             // The dashboard's accounts; the hash is libsodium's Argon2id string, which carries
             // its own salt and costs.
             R"(CREATE TABLE vez_control.accounts (
                 name          text PRIMARY KEY,
                 role          text NOT NULL CHECK (role IN ('viewer','operator','admin')),
                 password_hash text NOT NULL,
                 disabled      boolean NOT NULL DEFAULT false,
                 created_at    timestamptz NOT NULL DEFAULT now(),
                 changed_at    timestamptz NOT NULL DEFAULT now()))",
             // A program is never changed in place: a new version supersedes it, so that a
             // request always names the bytes it ran.
             R"(CREATE TABLE vez.programs (
                 program_id    bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                 name          text NOT NULL,
                 content       bytea NOT NULL,
                 added_by      text NOT NULL,
                 added_at      timestamptz NOT NULL DEFAULT now(),
                 superseded_by bigint REFERENCES vez.programs))",
             // The dashboard queues a request; the workstation's ingester delivers it and
             // carries back what the workstation made of it. The id is what makes it run once.
             R"(CREATE TABLE vez_control.requests (
                 request_id     bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                 workstation    text NOT NULL,
                 channel        smallint NOT NULL,
                 action         text NOT NULL CHECK (action IN ('start','stop')),
                 program_id     bigint REFERENCES vez.programs,
                 object_name    text,
                 result_file    text,
                 requested_by   text NOT NULL,
                 requested_from text NOT NULL,
                 requested_at   timestamptz NOT NULL DEFAULT now(),
                 state          text NOT NULL DEFAULT 'queued'
                                CHECK (state IN ('queued','delivered','done','refused')),
                 reason         text,
                 updated_at     timestamptz NOT NULL DEFAULT now()))",
             "CREATE INDEX requests_workstation_state ON vez_control.requests (workstation, state)",
             R"(CREATE TABLE vez.audit (
                 audit_id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                 at       timestamptz NOT NULL DEFAULT now(),
                 actor    text NOT NULL,
                 address  text NOT NULL,
                 action   text NOT NULL,
                 detail   text NOT NULL))",
         }},
        {7,
         "each channel's place in its group, for the starts the lab may ask of a workstation",
         {
             // "master" (of the slaves after it), "slave" or "single", as the workstation's live
             // state says; NULL until it says. Only an idle master or single takes a start.
             "ALTER TABLE vez.channel_state ADD COLUMN scheme text "
             "CHECK (scheme IN ('master', 'slave', 'single'))",
         }},
    };
    return list;
}

int applyMigrations(Pg& db) {
    db.exec("BEGIN");
    try {
        db.exec(kMigrationLock);
        db.exec(
            "DO $$ BEGIN IF to_regnamespace('vez_ingest') IS NULL THEN "
            "CREATE SCHEMA vez_ingest; END IF; END $$");
        db.exec(R"(CREATE TABLE IF NOT EXISTS vez_ingest.migrations (
                       version    integer PRIMARY KEY,
                       name       text NOT NULL,
                       applied_at timestamptz NOT NULL DEFAULT now()))");
        const PgResult r = db.exec("SELECT coalesce(max(version), 0) FROM vez_ingest.migrations");
        const int have = static_cast<int>(r.integer(0, 0));
        const int known = migrations().back().version;
        if (have > known) {
            throw PgError("the database schema is at version " + std::to_string(have) +
                              ", newer than this vezctl knows (" + std::to_string(known) + ")",
                          false);
        }
        for (const Migration& m : migrations()) {
            if (m.version <= have) continue;
            for (const char* statement : m.statements) db.exec(statement);
            if (m.fill) m.fill(db);
            db.exec("INSERT INTO vez_ingest.migrations (version, name) VALUES ($1, $2)",
                    Params().integer(m.version).text(m.name));
        }
        db.exec("COMMIT");
        return known;
    } catch (...) {
        db.rollBackAfterFailure();
        throw;
    }
}

}  // namespace vez::lab
