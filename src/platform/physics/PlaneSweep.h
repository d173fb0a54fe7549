#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

// The broadphase: volumes kept sorted by their left edges, so those within an x range are found by a
// binary search and a short walk. Volumes drifting together barely change their order, and a step's few
// moves are sorted in by one pass; many volumes entering at once are sorted whole. The few very wide ones
// (a road) are kept aside and looked at every time, so they do not lengthen every walk.
class PlaneSweep {
public:
    using Id = std::uint32_t;

    Id add(float minX, float maxX);
    void move(Id id, float minX, float maxX);
    void remove(Id id);
    void clear();
    // Room for `n` volumes, so that adding them allocates nothing.
    void reserve(std::size_t n);
    std::size_t size() const { return count_; }

    // The volumes whose x range meets [x0, x1] (edges touching count), appended to `out`.
    void query(float x0, float x1, std::vector<Id>& out);
    // Puts the volumes in order now rather than at the next query (as a scene loads).
    void sort();

private:
    struct Entry {
        float minX;
        Id id;
    };
    void place(Id id, float minX, float maxX);

    std::vector<Entry> order_;        // by minX once sorted; may hold removed ids until then
    std::vector<float> minX_, maxX_;  // by id
    std::vector<unsigned char> live_; // by id
    std::vector<unsigned char> wide_; // by id: in wideIds_, not in order_
    std::vector<Id> wideIds_;         // may hold removed or narrowed ids until the next sort
    std::vector<Id> free_;
    std::vector<unsigned char> seen_; // by id, for the sort
    std::size_t count_ = 0;           // live volumes
    std::size_t dead_ = 0;            // removed or widened ids still in order_ (or narrowed ones in wideIds_)
    std::size_t fresh_ = 0;           // added or moved since the last sort
    std::size_t added_ = 0;           // put at the end of order_ since the last sort
    float widest_ = 0;                // no volume in order_ is wider
};

} // namespace tw
