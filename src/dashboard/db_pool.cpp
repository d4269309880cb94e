/*
 * Hands out database connections under one mutex, with out_ plus the idle ones never above size_;
 * a Lease gives its connection back when it is destroyed.
 */
#include "dashboard/db_pool.h"

namespace vez::dashboard {

DbPool::DbPool(std::string target, int size) : target_(std::move(target)), size_(size) {}

DbPool::Lease::~Lease() { pool_.giveBack(std::move(db_)); }

DbPool::Lease DbPool::take() {
    std::unique_lock lock(mutex_);
    free_.wait(lock, [this] { return !idle_.empty() || out_ < size_; });
    ++out_;
    if (!idle_.empty()) {
        std::unique_ptr<lab::Pg> db = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(db));
    }
    // Connecting can be slow, so it runs unlocked; out_ already counts the slot.
    lock.unlock();
    try {
        auto db = std::make_unique<lab::Pg>(target_);
        // The dashboard never writes, and a query that runs away is ended.
        db->exec("SET default_transaction_read_only = on");
        db->exec("SET statement_timeout = '30s'");
        return Lease(*this, std::move(db));
    } catch (...) {
        // Frees the slot, or each failed connect would shrink the pool for good.
        giveBack(nullptr);
        throw;
    }
}

void DbPool::giveBack(std::unique_ptr<lab::Pg> db) {
    {
        const std::lock_guard lock(mutex_);
        --out_;
        if (db) idle_.push_back(std::move(db));
    }
    free_.notify_one();
}

}  // namespace vez::dashboard
