// The embedded local content. (Filled in by the assets work.)
#pragma once

namespace pennon::config {

struct AssetTable {};

}  // namespace pennon::config
