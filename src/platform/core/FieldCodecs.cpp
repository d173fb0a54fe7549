/*
 * Formats numbers and object references as text, and turns checked JSON into floats and vectors
 * for the codecs in FieldCodecs.h.
 */
#include "platform/core/FieldCodecs.h"

#include <cmath>
#include <cstdio>

namespace tw {

std::string formatNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string printObjectRef(const ObjectRef& ref) {
    if (ref.empty()) return "<none>";
    const SceneObject* o = ref.get();
    if (!o) return "<dead>";
    return o->path() + " active=" + (o->activeInHierarchy() ? "1" : "0");
}

float readFloat(const Json& j) {
    if (!j.is_number()) throw FieldError("expected a number");
    const double d = j.get<double>();
    // The check runs on the double, before narrowing: 1e39 is refused here because no finite float
    // can hold it.
    if (!std::isfinite(d) || std::abs(d) > 3.0e38) throw FieldError("number out of range");
    return static_cast<float>(d);
}

Vec3 readVec3(const Json& j) {
    if (!j.is_array() || j.size() != 3) throw FieldError("expected [x, y, z]");
    return {readFloat(j[0]), readFloat(j[1]), readFloat(j[2])};
}

} // namespace tw
