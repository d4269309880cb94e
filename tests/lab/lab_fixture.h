#pragma once
// A workstation's recording (the real recording code, points handed over as the link does) and the
// ingester's library in one process against a throwaway PostgreSQL: what the ingester makes of
// the files after each step the test chooses, and the ingester "killed" by dropping all it knew.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "db_check.h"
#include "lab/migrations.h"
#include "lab/pg.h"
#include "lab/workstation_ingest.h"
#include "pg_server.h"
#include "recording/live_state_file.h"
#include "recording/workstation.h"
#include "recording_fixture.h"

namespace vez::testing {

class LabTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        useSettingsDir();
        pg = std::make_unique<PgServer>(dir_ / "db");
        db = std::make_unique<lab::Pg>(pg->url());
        lab::applyMigrations(*db);
        restartIngester();
    }
    void useSettingsDir() {
        station.app.settingsDir = dir_.string();
        station.app.syncWrites = false;
        station.app.ready = true;  // so that the settings are saved, as a started window does
    }
    // The ingester's process ends and starts again: all it knew is gone.
    void restartIngester() {
        ws = std::make_unique<lab::WorkstationIngest>(
            dir_.string(), [this](const std::string& line) { log.push_back(line); });
        db = std::make_unique<lab::Pg>(pg->url());
    }
    // Passes until nothing more may be read.
    void ingest() {
        for (int pass = 0; pass < 1000 && ws->pass(*db, budget).pending; ++pass) {
        }
    }
    // The workstation's process ends and starts again from its directory.
    void restartWorkstation() {
        station = Station();
        startWorkstation(station, dir_.string());
        station.app.syncWrites = false;
    }
    bool logged(const std::string& text) const {
        for (const std::string& l : log) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::string logText() const {
        std::string all;
        for (const std::string& l : log) all += l + "\n";
        return all;
    }

    // Points of `steps` steps of `cycle` (a discharge, then a rest), `points` a step, each in a
    // frame of its own; `shift` makes the values of another test.
    void feedCycle(std::uint32_t cycle, int points, double shift = 0) {
        for (std::uint8_t s = 0; s < 2; ++s) {
            for (int k = 1; k <= points; ++k) {
                const double t = k * 10.0;
                const double u = 4.0 - 0.001 * k - 0.01 * cycle + shift;
                feed(cycle, s, s == 0 ? 11 : 23, t, u, s == 0 ? -1.0 - shift : 0.0, 0.012);
            }
        }
    }
    // The channel idle and the analyzer empty: the end-of-test check lets the test go.
    void endTest() {
        station.channels[0].mode = kModeIdle;
        station.channels[0].holdFinalise = false;
        finishIdleChannels(station);
    }
    // The local time `offset` from now, as the workstation writes a test's start.
    static std::string localText(std::chrono::seconds offset) {
        const std::time_t t = std::time(nullptr) + offset.count();
        std::tm local{};
        localtime_r(&t, &local);
        char buf[32];
        return std::string(buf, std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &local));
    }
    std::string currentPart() const { return station.programSet.programs[0].rawFileName; }
    std::string testName(const std::string& base = "cell") const { return path(base + ".txt"); }

    std::unique_ptr<PgServer> pg;
    std::unique_ptr<lab::Pg> db;
    std::unique_ptr<lab::WorkstationIngest> ws;
    std::vector<std::string> log;
    long long budget = 8 << 20;
};

}  // namespace vez::testing
