/*
 * Turns a parsed API call into an HTTP response by querying the lab database through the
 * connection pool. ApiAnswers::answer picks the query by the call's type and maps exceptions to
 * error answers: 400 for a bad parameter, 503 for the rest. Most answers are JSON built in full
 * before they are returned; CSV and BDF downloads only look up a name first and leave the rows to
 * a stream callback that runs later. The overview is the one answer kept between requests, shared
 * under a mutex.
 */
#include "dashboard/api_answers.h"

#include <cctype>
#include <filesystem>

#include "lab/alert_list.h"
#include "lab/cell_registry.h"
#include "lab/chart_points.h"
#include "lab/compare_queries.h"
#include "lab/stored_bdf.h"
#include "lab/stored_test.h"

namespace vez::dashboard {
namespace {

using nlohmann::json;

constexpr const char* kJson = "application/json; charset=utf-8";

// Content-Disposition of a download: a plain ASCII name for every client, the test's own name
// (percent-encoded UTF-8) for those that take it.
std::string attachment(const std::string& name, long long testId, const char* suffix) {
    std::string encoded;
    // As unsigned char, a byte from 0x80 up stays a valid argument for isalnum, and the shift
    // below gives an index within the table.
    for (const unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            encoded.push_back(static_cast<char>(c));
        } else {
            static const char* const hex = "0123456789ABCDEF";
            // High four bits first, then the low: a space, 0x20, becomes %20.
            encoded += {'%', hex[c >> 4], hex[c & 15]};
        }
    }
    return "attachment; filename=\"test-" + std::to_string(testId) + suffix +
           "\"; filename*=UTF-8''" + encoded + suffix;
}

// One CSV file into a streamed answer.
class ChunkCsv : public analysis::CsvOut {
public:
    ChunkCsv(analysis::CsvKind kind, const ChunkWriter& out) : CsvOut(kind), out_(out) {}

protected:
    bool write(std::string_view bytes) override { return out_(bytes); }

private:
    // Only a reference: the object must not outlive the stream call whose writer it was given.
    const ChunkWriter& out_;
};

}  // namespace

HttpResponse jsonAnswer(const json& body) {
    HttpResponse r;
    r.contentType = kJson;
    // Every text in it is valid UTF-8 already; a byte that is not would be replaced, not thrown.
    r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return r;
}

HttpResponse jsonError(int status, const std::string& text) {
    HttpResponse r = jsonAnswer(json{{"error", text}});
    r.status = status;
    return r;
}

// The auto return type is deduced from this body, so it has to stand above the methods that use
// it. The result comes back by value.
template <class Query>
auto ApiAnswers::withDb(Query&& query) {
    return pool_.run(std::forward<Query>(query));
}

HttpResponse ApiAnswers::answer(const ApiCall& call) {
    try {
        // The branch is chosen at compile time, so each one may use the fields of its own call
        // type only. Optional results turn into a 404 here; the queries themselves just return
        // nothing.
        return std::visit(
            [this](const auto& c) -> HttpResponse {
                using C = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<C, OverviewCall>) {
                    return overview();
                } else if constexpr (std::is_same_v<C, TestsCall>) {
                    return jsonAnswer(
                        withDb([&](lab::Pg& db) { return lab::findTests(db, c.search); }));
                } else if constexpr (std::is_same_v<C, TestCall>) {
                    const auto detail =
                        withDb([&](lab::Pg& db) { return lab::testDetail(db, c.test); });
                    return detail ? jsonAnswer(*detail) : jsonError(404, "нет такого испытания");
                } else if constexpr (std::is_same_v<C, PointsCall>) {
                    return points(c);
                } else if constexpr (std::is_same_v<C, CyclesCall>) {
                    return jsonAnswer(
                        withDb([&](lab::Pg& db) { return lab::cycleFigures(db, c.test); }));
                } else if constexpr (std::is_same_v<C, DqdvCall>) {
                    const auto curves =
                        withDb([&](lab::Pg& db) { return lab::cycleCurves(db, c.test, c.cycle); });
                    return curves ? jsonAnswer(*curves) : jsonError(404, "нет точек этого цикла");
                } else if constexpr (std::is_same_v<C, CsvCall>) {
                    return csv(c);
                } else if constexpr (std::is_same_v<C, CellsCall>) {
                    return jsonAnswer(withDb([&](lab::Pg& db) {
                        return json{{"cells", lab::listCells(db, c.batch)}};
                    }));
                } else if constexpr (std::is_same_v<C, CellCall>) {
                    const auto cell =
                        withDb([&](lab::Pg& db) { return lab::cellPage(db, c.ident); });
                    return cell ? jsonAnswer(*cell) : jsonError(404, "нет такой ячейки");
                } else if constexpr (std::is_same_v<C, CompareCall>) {
                    // A batch, when given, is resolved to its test ids on the same connection and
                    // takes the place of the listed tests.
                    return jsonAnswer(withDb([&](lab::Pg& db) {
                        return lab::compareTests(
                            db, c.batch ? lab::batchTestIds(db, *c.batch) : c.tests);
                    }));
                } else if constexpr (std::is_same_v<C, BdfCall>) {
                    return bdf(c);
                } else if constexpr (std::is_same_v<C, AlertsCall>) {
                    return jsonAnswer(
                        withDb([&](lab::Pg& db) { return lab::alertList(db, c.limit); }));
                } else {
                    // EventsCall is what remains. A new call type needs a branch of its own above,
                    // or it ends up here.
                    return jsonAnswer(
                        withDb([&](lab::Pg& db) { return lab::labEvents(db, c.page); }));
                }
            },
            call);
    } catch (const BadRequest& e) {
        // Reached when points() finds the range reversed, which can show only once the test's own
        // times are known. It is the caller's mistake, so nothing is logged.
        return jsonError(400, e.what());
    } catch (const std::exception& e) {
        // The client gets a fixed text; the details go to the log alone.
        log_(std::string("the lab database: ") + e.what());
        return jsonError(503, "база данных лаборатории недоступна");
    }
}

HttpResponse ApiAnswers::overview() {
    std::unique_lock lock(overviewMutex_);
    const auto now = std::chrono::steady_clock::now();
    // One request reads it again when it is old; meanwhile the others take the copy there is.
    if (overviewJson_.empty() || (now - overviewAt_ >= kOverviewAge && !overviewReading_)) {
        // Marks the refresh as taken, so that requests arriving during the query are served the
        // old copy. While there is no copy yet the mark holds nobody back, and each request
        // queries for itself.
        overviewReading_ = true;
        // The query runs without the mutex; otherwise every other overview request would wait for
        // the database.
        lock.unlock();
        std::string fresh;
        try {
            fresh = withDb([](lab::Pg& db) { return lab::overview(db).dump(); });
        } catch (...) {
            // Without this reset a failed refresh would leave the mark set, and the old copy would
            // be served from then on with no new attempt. The old text and its time stay, so the
            // next request tries again.
            const std::lock_guard again(overviewMutex_);
            overviewReading_ = false;
            throw;
        }
        lock.lock();
        overviewReading_ = false;
        overviewJson_ = std::move(fresh);
        // The time from before the query, so the age includes the reading: a query of 100 ms
        // leaves the copy fresh for another 150 ms.
        overviewAt_ = now;
    }
    HttpResponse r;
    r.contentType = kJson;
    // Copied while the lock is still held, since another request may replace the text.
    r.body = overviewJson_;
    return r;
}

HttpResponse ApiAnswers::points(const PointsCall& c) {
    return jsonAnswer(withDb([&](lab::Pg& db) -> json {
        const auto whole = lab::testTimeRange(db, c.test);
        // A test with no time range is answered with the same fields and empty arrays, not with an
        // error.
        if (!whole) {
            return json{{"from", nullptr},    {"to", nullptr},      {"raw", true},
                        {"t", json::array()}, {"u", json::array()}, {"i", json::array()}};
        }
        const double lo = c.from.value_or(whole->from), hi = c.to.value_or(whole->to);
        // Checked again after the defaults are filled in: with only from=50 given and a test that
        // ends at 40, the range is reversed. Written as a negation, it also refuses NaN.
        if (!(lo <= hi)) throw BadRequest("«from» после «to»");
        const lab::ChartPoints points = lab::chartPoints(db, c.test, lo, hi, c.width);
        // Three parallel arrays: the same index in t, u and i belongs to one sample.
        json t = json::array(), u = json::array(), i = json::array();
        for (const lab::ChartSample& s : points.samples) {
            t.push_back(s.time);
            u.push_back(s.volts);
            i.push_back(s.amps);
        }
        return {{"from", points.from},
                {"to", points.to},
                {"raw", points.raw},
                {"t", t},
                {"u", u},
                {"i", i}};
    }));
}

HttpResponse ApiAnswers::csv(const CsvCall& c) {
    // The name is looked up before streaming because a 404 is still possible here; inside the
    // callback the answer has already begun.
    const auto name = withDb([&](lab::Pg& db) { return lab::storedTestName(db, c.test); });
    if (!name) return jsonError(404, "нет такого испытания");
    HttpResponse r;
    r.contentType = "text/csv; charset=utf-8";
    r.headers.emplace_back("Content-Disposition",
                           attachment(std::filesystem::path(*name).stem().string(), c.test,
                                      analysis::csvSuffix(c.kind)));
    // Runs after answer() has returned, outside its try block, so it catches for itself. The call
    // is captured by value because the original may be gone by then; this object must still exist.
    r.stream = [this, c](const ChunkWriter& out) {
        ChunkCsv csv(c.kind, out);
        try {
            // The connection stays leased until the last row is written, so a slow download
            // occupies it all that time.
            DbPool::Lease db = pool_.take();
            return lab::writeStoredCsv(*db, c.test, c.kind, csv);
        } catch (const std::exception& e) {
            // The rows so far are sent: the download ends short, and says so.
            log_("csv of test " + std::to_string(c.test) + ": " + e.what());
            return false;
        }
    };
    return r;
}

HttpResponse ApiAnswers::bdf(const BdfCall& c) {
    const auto name =
        withDb([&](lab::Pg& db) { return lab::storedBdfName(db, c.test, c.institution); });
    if (!name) return jsonError(404, "нет такого испытания");
    HttpResponse r;
    r.contentType = "text/csv; charset=utf-8";
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + *name + "\"");
    // As with the CSV, the rows are read on a connection leased when the stream runs, and a
    // failure is logged and reported as false.
    r.stream = [this, c](const ChunkWriter& out) {
        try {
            DbPool::Lease db = pool_.take();
            return lab::writeStoredBdf(*db, c.test, [&](std::string_view b) { return out(b); });
        } catch (const std::exception& e) {
            log_("bdf of test " + std::to_string(c.test) + ": " + e.what());
            return false;
        }
    };
    return r;
}

}  // namespace vez::dashboard
