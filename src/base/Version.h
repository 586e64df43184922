#pragma once

// The build passes the project version; every printed version comes from here.
#ifndef VELMORA_VERSION
#error "VELMORA_VERSION comes from the build (CMakeLists.txt, project version)"
#endif

namespace velmora {

inline constexpr const char* kVersion = VELMORA_VERSION;

} // namespace velmora
