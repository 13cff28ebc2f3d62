/*
 * Defines the status codes as signed 32-bit values, so codes with the top bit set are negative and
 * both tests reduce to a comparison with zero.
 */
#pragma once

// HRESULT codes: the sign bit marks a failure.

#include <cstdint>

namespace qv::com {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
// Positive, so succeeded() accepts it too; only a comparison with S_OK tells them apart.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

constexpr bool succeeded(HRESULT hr) {
    return hr >= 0;
}
constexpr bool failed(HRESULT hr) {
    return hr < 0;
}

}  // namespace qv::com
