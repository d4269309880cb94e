#pragma once
// The JSON and CSV answers of /api/, from the lab database through the pool's read-only
// connections. A parameter the database cannot take never gets this far (api_request.h); what
// fails here is the database, told as such.

#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "dashboard/api_request.h"
#include "dashboard/db_pool.h"
#include "dashboard/http_exchange.h"
#include "dashboard/http_server.h"

namespace vez::dashboard {

HttpResponse jsonAnswer(const nlohmann::json& body);
// An error answer as the pages read it: {"error": text}.
HttpResponse jsonError(int status, const std::string& text);

class ApiAnswers {
public:
    ApiAnswers(DbPool& pool, HttpLog log) : pool_(pool), log_(std::move(log)) {}
    HttpResponse answer(const ApiCall& call);

private:
    template <class Query>
    auto withDb(Query&& query);
    HttpResponse overview();
    HttpResponse points(const PointsCall& c);
    HttpResponse csv(const CsvCall& c);
    HttpResponse bdf(const BdfCall& c);

    DbPool& pool_;
    HttpLog log_;
    // The overview is read at most this often, however many browsers poll it.
    static constexpr auto kOverviewAge = std::chrono::milliseconds(250);
    std::mutex overviewMutex_;
    std::chrono::steady_clock::time_point overviewAt_;
    std::string overviewJson_;
    bool overviewReading_ = false;
};

}  // namespace vez::dashboard
