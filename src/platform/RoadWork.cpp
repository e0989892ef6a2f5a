#include "platform/RoadWork.h"

#include <atomic>

namespace Orvix {
namespace {
std::atomic<int> gRoadWork{0};
}  // namespace

RoadWorkScope::RoadWorkScope() { gRoadWork.fetch_add(1, std::memory_order_acq_rel); }

RoadWorkScope::~RoadWorkScope() { gRoadWork.fetch_sub(1, std::memory_order_acq_rel); }

bool RoadWorkRunning() { return gRoadWork.load(std::memory_order_acquire) > 0; }

}  // namespace Orvix
