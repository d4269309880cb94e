#pragma once
// What an /api/ request asks, read from its decoded target before any query runs: the route and
// every parameter checked against what it takes, so that a bad one is a 400 with a clean message,
// never a database error or a failure deeper down.

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "analysis/csv_rows.h"
#include "dashboard/request_target.h"
#include "lab/dashboard_queries.h"

namespace vez::dashboard {

// A request the dashboard cannot answer as asked; its text says why, for the one who asked.
class BadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OverviewCall {};
struct TestsCall {
    lab::TestSearch search;
};
struct TestCall {
    long long test = 0;
};
struct PointsCall {
    long long test = 0;
    int width = 1000;
    std::optional<double> from, to;
};
struct CyclesCall {
    long long test = 0;
};
struct DqdvCall {
    long long test = 0;
    long long cycle = 0;
};
struct CsvCall {
    long long test = 0;
    analysis::CsvKind kind = analysis::CsvKind::Points;
};
struct EventsCall {
    lab::EventPage page;
};
struct AlertsCall {
    int limit = 200;
};
struct CellsCall {
    std::optional<std::string> batch;
};
struct CellCall {
    std::string ident;
};
struct CompareCall {
    std::vector<long long> tests;
    std::optional<std::string> batch;  // instead of tests: those of the batch's cells
};
struct BdfCall {
    long long test = 0;
    std::string institution;
};

using ApiCall = std::variant<OverviewCall, TestsCall, TestCall, PointsCall, CyclesCall, DqdvCall,
                             CsvCall, EventsCall, AlertsCall, CellsCall, CellCall, CompareCall,
                             BdfCall>;

// nullopt for an address the API does not have; throws BadRequest for a parameter it refuses.
std::optional<ApiCall> parseApiCall(const Target& target);

}  // namespace vez::dashboard
