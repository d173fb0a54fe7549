#include "platform/physics/PlaneSweep.h"

#include <algorithm>

namespace tw {

namespace {
// Wider than this, a volume is looked at by every query instead of being walked past.
constexpr float kWide = 12;
} // namespace

PlaneSweep::Id PlaneSweep::add(float minX, float maxX) {
    Id id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = static_cast<Id>(minX_.size());
        minX_.push_back(0);
        maxX_.push_back(0);
        live_.push_back(0);
        wide_.push_back(0);
    }
    live_[id] = 1;
    ++count_;
    wide_[id] = maxX - minX > kWide;
    if (wide_[id]) wideIds_.push_back(id);
    else {
        order_.push_back({minX, id});
        ++added_;
    }
    place(id, minX, maxX);
    return id;
}

void PlaneSweep::reserve(std::size_t n) {
    order_.reserve(n);
    minX_.reserve(n);
    maxX_.reserve(n);
    live_.reserve(n);
    wide_.reserve(n);
    seen_.reserve(n);
    free_.reserve(n);
    wideIds_.reserve(n);
}

void PlaneSweep::place(Id id, float minX, float maxX) {
    minX_[id] = minX;
    maxX_[id] = maxX;
    if (!wide_[id]) widest_ = std::max(widest_, maxX - minX);
    ++fresh_;
}

void PlaneSweep::move(Id id, float minX, float maxX) {
    const bool wide = maxX - minX > kWide;
    if (wide != (wide_[id] != 0)) {
        wide_[id] = wide;
        if (wide) wideIds_.push_back(id);
        else {
            order_.push_back({minX, id});
            ++added_;
        }
        ++dead_; // its entry on the other side goes at the next sort
    }
    place(id, minX, maxX);
}

void PlaneSweep::remove(Id id) {
    live_[id] = 0;
    --count_;
    free_.push_back(id);
    ++dead_;
    ++fresh_;
}

void PlaneSweep::clear() {
    order_.clear();
    wideIds_.clear();
    minX_.clear();
    maxX_.clear();
    live_.clear();
    wide_.clear();
    free_.clear();
    count_ = dead_ = fresh_ = added_ = 0;
    widest_ = 0;
}

void PlaneSweep::sort() {
    if (fresh_ == 0) return;
    if (dead_ > 0) {
        // An id freed and taken again may be in a list twice: only its first entry stays.
        seen_.assign(live_.size(), 0);
        const auto stays = [&](Id id, bool wide) {
            if (!live_[id] || (wide_[id] != 0) != wide || seen_[id]) return false;
            seen_[id] = 1;
            return true;
        };
        std::erase_if(order_, [&](const Entry& e) { return !stays(e.id, false); });
        std::erase_if(wideIds_, [&](Id id) { return !stays(id, true); });
        dead_ = 0;
        widest_ = 0;
        for (const Entry& e : order_) widest_ = std::max(widest_, maxX_[e.id] - minX_[e.id]);
    }
    for (Entry& e : order_) e.minX = minX_[e.id];
    const auto before = [](const Entry& a, const Entry& b) {
        return a.minX < b.minX || (a.minX == b.minX && a.id < b.id);
    };
    // Moves barely change the order (volumes drift together): one insertion pass, given up for a whole sort
    // when it finds the order much changed. Many new ones at the end are sorted whole at once.
    bool sorted = added_ * 4 <= order_.size();
    std::size_t budget = order_.size() * 4 + 16;
    for (std::size_t i = 1; sorted && i < order_.size(); ++i)
        for (std::size_t j = i; j > 0 && before(order_[j], order_[j - 1]); --j) {
            std::swap(order_[j], order_[j - 1]);
            if (--budget == 0) {
                sorted = false;
                break;
            }
        }
    if (!sorted) std::sort(order_.begin(), order_.end(), before);
    fresh_ = added_ = 0;
}

void PlaneSweep::query(float x0, float x1, std::vector<Id>& out) {
    sort();
    for (Id id : wideIds_)
        if (minX_[id] <= x1 && maxX_[id] >= x0) out.push_back(id);
    // Nothing in the sorted list starting left of x0 - widest_ reaches x0.
    const float from = x0 - widest_;
    auto it = std::lower_bound(order_.begin(), order_.end(), from, [](const Entry& e, float x) { return e.minX < x; });
    for (; it != order_.end() && it->minX <= x1; ++it)
        if (maxX_[it->id] >= x0) out.push_back(it->id);
}

} // namespace tw
