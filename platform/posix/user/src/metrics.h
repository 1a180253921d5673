// The fixed metrics of this layer's windows: a classic frame without themes.
#pragma once

namespace posix::user
{

inline constexpr int kBorder = 1;
inline constexpr int kDlgFrame = 3;
inline constexpr int kSizeFrame = 4;
inline constexpr int kCaption = 19;
inline constexpr int kMenuBar = 19;
inline constexpr int kIconSize = 32;

} // namespace posix::user
