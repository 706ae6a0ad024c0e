// The metadata editor of the export on arbitrary bytes as a photo's head:
// it must never read or write outside them, never touch the picture data,
// and what it gives must hold no position that it would find again.

#include "fuzz_check.h"
#include "photo/photo_location.h"

#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> photo(data, size);
    const auto head = photo::withoutLocation(photo);
    if (!head)
        return 0;
    check(head->replaced <= size, "the head stands for more than the file");
    std::vector<std::uint8_t> copy = head->bytes;
    copy.insert(copy.end(), photo.begin() + static_cast<std::ptrdiff_t>(head->replaced),
                photo.end());
    check(!photo::withoutLocation(copy), "the copy still holds a position");
    return 0;
}
