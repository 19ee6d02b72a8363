#include "classes.hpp"

namespace orvex::py {

std::span<const ClassEntry> leading_classes() { return {}; }
std::span<const ClassEntry> mission_classes() { return {}; }
std::span<const ClassEntry> epoch_classes() { return {}; }

}  // namespace orvex::py
