// The error slot of a guarded right-hand side. The DOP853 solver's
// right-hand side cannot fail; a model can. The slot keeps the first failure
// only (one integration, one thread); `failed()` stops the solver at once,
// and the driver takes the error out and reports it in preference to
// whatever the solver said.
#pragma once

#include <optional>
#include <utility>

#include "core/error.hpp"

namespace orvex {

class KeptError {
public:
    // True once a failure is kept.
    bool failed() const noexcept { return error_.has_value(); }
    // The kept failure, leaving the slot empty.
    std::optional<CoreError> take_error() noexcept {
        std::optional<CoreError> taken = std::move(error_);
        error_.reset();
        return taken;
    }

protected:
    void keep(CoreError&& error) { error_.emplace(std::move(error)); }

private:
    std::optional<CoreError> error_;
};

}  // namespace orvex
