#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Errors.h"

namespace tw {

class SceneObject;
class ObjectPool;

// Generational id of a slot in the object pool. A slot's generation grows when its object is removed,
// so an id of a removed object never matches again.
struct ObjectId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

// A number that orders objects by their ids (index first), for sorted maps and pair orders.
inline std::uint64_t objectKey(ObjectId id) { return (static_cast<std::uint64_t>(id.index) << 32) | id.generation; }

// Owns every SceneObject of an engine (live objects and templates) and answers whether an id is alive.
class ObjectPool {
public:
    ObjectPool();
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    ObjectId add(std::unique_ptr<SceneObject> object);
    void remove(ObjectId id); // deletes the object; the id tests dead from now on
    SceneObject* get(ObjectId id) const {
        if (id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.object.get() : nullptr;
    }
    std::size_t size() const { return live_; }

private:
    struct Slot {
        std::unique_ptr<SceneObject> object;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

[[noreturn]] void throwMissing(const char* field, bool wasAssigned, const char* what);

template <class T>
class Ref;

// A handle to a scene object. Empty = unassigned; alive() = it still refers to a live object.
template <>
class Ref<SceneObject> {
public:
    Ref() = default;
    Ref(const ObjectPool* pool, ObjectId id) : pool_(pool), id_(id) {}

    bool empty() const { return pool_ == nullptr; }
    bool alive() const { return pool_ && pool_->get(id_) != nullptr; }
    SceneObject* get() const { return pool_ ? pool_->get(id_) : nullptr; }
    SceneObject& operator*() const { return require(); }
    SceneObject* operator->() const { return &require(); }
    SceneObject& require() const {
        SceneObject* o = get();
        if (!o) throwMissing(field_, pool_ != nullptr, "object");
        return *o;
    }
    ObjectId id() const { return id_; }
    // The described field this handle sits in, for the error message when it is used unassigned.
    void setFieldName(const char* field) { field_ = field; }
    const char* fieldName() const { return field_; }
    void reset() {
        pool_ = nullptr;
        id_ = {};
    }
    bool operator==(const Ref& o) const { return pool_ == o.pool_ && id_ == o.id_; }

private:
    const ObjectPool* pool_ = nullptr;
    ObjectId id_{};
    const char* field_ = nullptr;
};

using ObjectRef = Ref<SceneObject>;

// A handle to a component of type T on a scene object; alive while its object is.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(ObjectRef object, T* component) : object_(object), ptr_(component) {}

    bool empty() const { return object_.empty(); }
    bool alive() const { return object_.alive(); }
    T* get() const { return object_.alive() ? ptr_ : nullptr; }
    T& operator*() const { return require(); }
    T* operator->() const { return &require(); }
    T& require() const {
        if (!object_.alive()) throwMissing(field_, !object_.empty(), "component");
        return *ptr_;
    }
    const ObjectRef& object() const { return object_; }
    void setFieldName(const char* field) { field_ = field; }
    void reset() {
        object_.reset();
        ptr_ = nullptr;
    }

private:
    ObjectRef object_;
    T* ptr_ = nullptr;
    const char* field_ = nullptr;
};

} // namespace tw
