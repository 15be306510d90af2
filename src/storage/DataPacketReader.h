// What the changed-row save takes from the reader.
#pragma once

#include "storage/DataPacket.h"

#include <utility>
#include <vector>

namespace Dorvo {
namespace DataPacket {
namespace detail {


} // namespace detail
} // namespace DataPacket
} // namespace Dorvo
