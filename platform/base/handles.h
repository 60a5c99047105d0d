// Checked handle tables: every handle the platform gives out is a number that
// names a slot and the generation of that slot, never a pointer. Resolving a
// handle checks its kind, that the slot is live and that the generation still
// matches, so a null, stale, deleted or wrong-kind handle resolves to nothing.
//
// Layout of a handle value, which is as wide as a pointer:
//   64 bits: bits 0..7 kind, 8..31 slot index, 32..63 slot generation
//   32 bits: bits 0..3 kind, 4..15 slot index, 16..31 slot generation
// The kind is never 0, so no live handle is null; a generation starts at 1
// and is bumped on every erase.
// A slot whose generation would wrap is retired instead of reused, so a
// handle once deleted never becomes valid again.
//
// Tables are not locked: the window's thread owns every object they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vl {

static_assert(sizeof(std::uintptr_t) == 8 || sizeof(std::uintptr_t) == 4,
              "handle values pack kind, index and generation into a pointer's 64 or 32 bits");

enum class HandleKind : std::uint8_t {
    Window = 1,
    DeviceContext = 2,
    Bitmap = 3,
    Brush = 4,
    Icon = 5,
    Cursor = 6,
};

namespace handle_bits {
inline constexpr bool kWide = sizeof(std::uintptr_t) == 8;
inline constexpr unsigned kIndexShift = kWide ? 8 : 4;
inline constexpr unsigned kGenerationShift = kWide ? 32 : 16;
inline constexpr std::uintptr_t kKindMask = (std::uintptr_t{1} << kIndexShift) - 1;
inline constexpr std::uintptr_t kIndexMask = (std::uintptr_t{1} << (kGenerationShift - kIndexShift)) - 1;
inline constexpr std::uint32_t kMaxIndex = static_cast<std::uint32_t>(kIndexMask);
inline constexpr std::uint32_t kMaxGeneration = kWide ? UINT32_MAX : 0xFFFF;
}  // namespace handle_bits

static_assert(static_cast<std::uintptr_t>(HandleKind::Cursor) <= handle_bits::kKindMask, "every kind fits its bits");

// The kind a handle value claims to be; says nothing about whether it is live.
inline constexpr std::optional<HandleKind> kind_of(std::uintptr_t value)
{
    const auto k = static_cast<std::uint8_t>(value & handle_bits::kKindMask);
    if (k < static_cast<std::uint8_t>(HandleKind::Window) || k > static_cast<std::uint8_t>(HandleKind::Cursor))
        return std::nullopt;
    return static_cast<HandleKind>(k);
}

inline std::optional<HandleKind> kind_of(const void* handle)
{
    return kind_of(reinterpret_cast<std::uintptr_t>(handle));
}

// Conversions between the API's opaque pointer types and handle values.
template <class H>
inline H to_handle(std::uintptr_t value)
{
    return reinterpret_cast<H>(value);
}

template <class H>
inline std::uintptr_t handle_value(H handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

template <class T>
class HandleTable {
public:
    explicit HandleTable(HandleKind kind) : kind_(kind) {}

    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    HandleKind kind() const { return kind_; }

    // Stores `value` and returns its handle value; 0 when the table is full.
    std::uintptr_t insert(T value)
    {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() > handle_bits::kMaxIndex)
                return 0;
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.push_back(Slot{});
        }
        Slot& slot = slots_[index];
        slot.value.emplace(std::move(value));
        ++live_;
        return encode(index, slot.generation);
    }

    T* resolve(std::uintptr_t value)
    {
        Slot* slot = find(value);
        return slot ? &*slot->value : nullptr;
    }

    const T* resolve(std::uintptr_t value) const { return const_cast<HandleTable*>(this)->resolve(value); }

    template <class H>
    T* resolve(H handle)
    {
        return resolve(handle_value(handle));
    }

    template <class H>
    const T* resolve(H handle) const
    {
        return resolve(handle_value(handle));
    }

    // Destroys the object; its handle and every copy of it stop resolving.
    bool erase(std::uintptr_t value)
    {
        Slot* slot = find(value);
        if (slot == nullptr)
            return false;
        slot->value.reset();
        --live_;
        const auto index = static_cast<std::uint32_t>((value >> handle_bits::kIndexShift) & handle_bits::kIndexMask);
        if (slot->generation == handle_bits::kMaxGeneration) {
            slot->generation = 0;  // retired: never handed out again
        } else {
            ++slot->generation;
            free_.push_back(index);
        }
        return true;
    }

    template <class H>
    bool erase(H handle)
    {
        return erase(handle_value(handle));
    }

    std::size_t live_count() const { return live_; }

    // Calls fn(handle value, object) for every live object, in slot order.
    template <class Fn>
    void for_each(Fn&& fn)
    {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            Slot& slot = slots_[i];
            if (slot.value)
                fn(encode(static_cast<std::uint32_t>(i), slot.generation), *slot.value);
        }
    }

    template <class Fn>
    void for_each(Fn&& fn) const
    {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            const Slot& slot = slots_[i];
            if (slot.value)
                fn(encode(static_cast<std::uint32_t>(i), slot.generation), *slot.value);
        }
    }

private:
    struct Slot {
        std::uint32_t generation = 1;
        std::optional<T> value;
    };

    std::uintptr_t encode(std::uint32_t index, std::uint32_t generation) const
    {
        return (static_cast<std::uintptr_t>(generation) << handle_bits::kGenerationShift) |
               (static_cast<std::uintptr_t>(index) << handle_bits::kIndexShift) | static_cast<std::uintptr_t>(kind_);
    }

    Slot* find(std::uintptr_t value)
    {
        if ((value & handle_bits::kKindMask) != static_cast<std::uintptr_t>(kind_))
            return nullptr;
        const auto index = static_cast<std::size_t>((value >> handle_bits::kIndexShift) & handle_bits::kIndexMask);
        const auto generation = static_cast<std::uint32_t>(value >> handle_bits::kGenerationShift);
        if (index >= slots_.size())
            return nullptr;
        Slot& slot = slots_[index];
        if (!slot.value || slot.generation != generation || generation == 0)
            return nullptr;
        return &slot;
    }

    HandleKind kind_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

}  // namespace vl
