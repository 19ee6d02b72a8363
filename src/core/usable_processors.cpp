// The processors this process may use.
#include "usable_processors.hpp"

#include "platform.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

namespace orvex {

namespace {

std::atomic<std::size_t> kept_count{0};  // 0: not measured in this process

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// A positive decimal integer, or 0.
std::int64_t positive_integer(std::string_view text) {
    text = trimmed(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

// quota / period rounded up, 0 where either is not a positive integer.
std::size_t quota_processors(std::string_view quota, std::string_view period) {
    const std::int64_t q = positive_integer(quota);
    const std::int64_t p = positive_integer(period);
    if (q == 0 || p == 0) return 0;
    return static_cast<std::size_t>(q / p + (q % p != 0 ? 1 : 0));
}

// The quota set in one group's directory, 0 where none is.
std::size_t group_quota(const std::string& directory, bool unified) {
    if (unified) {
        // "max 100000" where no quota is set, else "<quota> <period>".
        const std::string text = platform::read_small_file(directory + "/cpu.max");
        const auto fields = split(trimmed(text), ' ');
        return fields.size() == 2 ? quota_processors(fields[0], fields[1]) : 0;
    }
    // -1 where no quota is set.
    return quota_processors(platform::read_small_file(directory + "/cpu.cfs_quota_us"), platform::read_small_file(directory + "/cpu.cfs_period_us"));
}

// A path field of /proc/self/mountinfo, whose spaces, tabs, newlines and
// backslashes are written as three octal digits after a backslash.
std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Keeps the smaller of two quotas, 0 standing for none.
void keep_smaller(std::size_t& smallest, std::size_t quota) {
    if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
}

bool lists(std::string_view comma_separated, std::string_view item) {
    const auto items = split(comma_separated, ',');
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The smallest quota of the groups from `directory` up to `top`, 0 where none is set.
std::size_t smallest_quota_up_to(std::string directory, const std::string& top, bool unified) {
    std::size_t smallest = 0;
    for (;;) {
        keep_smaller(smallest, group_quota(directory, unified));
        const std::size_t slash = directory.rfind('/');
        if (directory.size() <= top.size() || slash == std::string::npos) return smallest;
        directory.resize(std::max(slash, top.size()));
    }
}

}  // namespace

std::size_t cpu_quota_processors(const std::string& root) {
    // "<id>:<controllers>:<path>": the v2 group is "0::<path>", a v1 group
    // names its controllers, "cpu" among them for the CPU quota.
    std::string unified_group;
    std::string cpu_group;
    bool has_unified = false;
    bool has_cpu = false;
    const std::string groups = platform::read_small_file(root + "/proc/self/cgroup");
    for (std::string_view line : split(groups, '\n')) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (line.substr(0, first) == "0" && controllers.empty()) {
            unified_group = path;
            has_unified = true;
        } else if (lists(controllers, "cpu")) {
            cpu_group = path;
            has_cpu = true;
        }
    }

    // "<id> <parent> <device> <root> <mount point> <options> [optional...] - <type> <source> <super options>"
    std::size_t smallest = 0;
    const std::string mounts = platform::read_small_file(root + "/proc/self/mountinfo");
    for (std::string_view line : split(mounts, '\n')) {
        const auto fields = split(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (fields.size() < 5 || fields.end() - dash < 4) continue;
        const std::string_view type = dash[1];
        const bool unified = type == "cgroup2" && has_unified;
        if (!unified && !(type == "cgroup" && has_cpu && lists(dash[3], "cpu"))) continue;
        const std::string mount_root = unescaped(fields[3]);
        const std::string mount_point = root + unescaped(fields[4]);
        const std::string& group = unified ? unified_group : cpu_group;
        // The group's directory under the mount, which shows the hierarchy
        // from its own root down; a group outside it (as a container may
        // see) is taken to be the mount's top.
        std::string directory = mount_point;
        if (mount_root == "/") {
            directory += group == "/" ? "" : group;
        } else if (group.starts_with(mount_root) &&
                   (group.size() == mount_root.size() || group[mount_root.size()] == '/')) {
            directory += group.substr(mount_root.size());
        }
        keep_smaller(smallest, smallest_quota_up_to(directory, mount_point, unified));
    }
    return smallest;
}

std::size_t measure_usable_processors() {
    std::size_t count = platform::affinity_processors();
    if (count == 0) count = platform::online_processors();
    std::size_t quota = 0;
    try {
        quota = cpu_quota_processors();
    } catch (const std::bad_alloc&) {
        // Without the memory to read the quota, the affinity alone.
    }
    if (quota > 0) count = std::min(count, quota);
    count = std::max<std::size_t>(count, 1);
    kept_count.store(count, std::memory_order_relaxed);
    return count;
}

std::size_t usable_processors() {
    const std::size_t count = kept_count.load(std::memory_order_relaxed);
    return count > 0 ? count : measure_usable_processors();
}

void forget_usable_processors() noexcept { kept_count.store(0, std::memory_order_relaxed); }

}  // namespace orvex
