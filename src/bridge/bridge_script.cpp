/*
 * Exposes the embedded bridge script's bytes as a string view over them.
 */
#include "bridge/bridge_script.h"

#include "embedded/bridge_js.h"

namespace pennon::bridge {

std::string_view bridge_script() {
    return {reinterpret_cast<const char*>(embedded::bridge_js.data()), embedded::bridge_js.size()};
}

}  // namespace pennon::bridge
