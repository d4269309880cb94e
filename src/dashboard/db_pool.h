#pragma once
// Connections to the lab database shared by the dashboard's request threads: each request takes
// one for as long as it needs it. Connections are made as they are first needed and made again
// after the server was away; every one reads only, whatever role it logs in as.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lab/pg.h"

namespace vez::dashboard {

class DbPool {
public:
    DbPool(std::string target, int size);

    class Lease {
    public:
        Lease(DbPool& pool, std::unique_ptr<lab::Pg> db) : pool_(pool), db_(std::move(db)) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        lab::Pg& operator*() { return *db_; }
        // The connection failed: it is not given to another request.
        void broken() { db_.reset(); }

    private:
        DbPool& pool_;
        std::unique_ptr<lab::Pg> db_;
    };

    // Waits while every connection is taken; throws lab::PgError when none can be made.
    Lease take();
    // A query on a leased connection; a connection that failed is not leased again.
    template <class Query>
    auto run(Query&& query) {
        Lease db = take();
        try {
            return query(*db);
        } catch (const lab::PgError& e) {
            if (e.connectionLost()) db.broken();
            throw;
        }
    }

private:
    void giveBack(std::unique_ptr<lab::Pg> db);

    std::string target_;
    int size_;
    int out_ = 0;  // leased, or being connected
    std::vector<std::unique_ptr<lab::Pg>> idle_;
    std::mutex mutex_;
    std::condition_variable free_;
};

}  // namespace vez::dashboard
