// PLAN_CACHE: the results of security checks by plan, with first-in
// first-out eviction. Owned by the security check, one per check method;
// every plan of the queue is a key of the map and the other way round.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>

namespace qor::planning {

class PLAN_CACHE {
  public:
    std::optional<bool> find(const std::string& plan) const {
        const auto found = results_.find(plan);
        if (found == results_.end()) return std::nullopt;
        return found->second;
    }

    // Stores a new result. Past `capacity` plans, the oldest capacity/10 + 1
    // go, so that eviction runs once per tenth of the capacity.
    void insert(const std::string& plan, bool secure, size_t capacity) {
        results_.emplace(plan, secure);
        queue_.push_front(plan);
        if (queue_.size() <= capacity) return;
        for (size_t evicted = capacity / 10 + 1; evicted > 0 && !queue_.empty(); --evicted) {
            results_.erase(queue_.back());
            queue_.pop_back();
        }
    }

    size_t size() const { return queue_.size(); }

  private:
    std::map<std::string, bool> results_;
    std::deque<std::string> queue_; // newest at the front
};

} // namespace qor::planning
