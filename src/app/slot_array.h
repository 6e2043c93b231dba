// Per-slot storage indexed by slot number, 1 … 100, as the tab slots are numbered everywhere.
#pragma once

#include <array>
#include <stdexcept>

namespace app {

inline constexpr int kSlotCount = 100;

template <typename T>
class SlotArray {
 public:
  T& operator[](int slot) { return items_.at(Index(slot)); }
  const T& operator[](int slot) const { return items_.at(Index(slot)); }

 private:
  static std::size_t Index(int slot) {
    if (slot < 1 || slot > kSlotCount) throw std::out_of_range("no tab slot " + std::to_string(slot));
    return static_cast<std::size_t>(slot - 1);
  }
  std::array<T, kSlotCount> items_;  // scalars are set by the window's constructor
};

}  // namespace app
