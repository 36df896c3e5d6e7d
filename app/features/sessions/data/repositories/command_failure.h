#pragma once

#include "core/error/exceptions.h"
#include "core/error/failures.h"
#include "core/utils/logger.h"

#include <exception>

namespace orvanta {

// The failure of a correction or tab command by the usual table: a validation, conflict or
// database exception keeps its message and code, a permission refusal becomes
// "PERMISSION_DENIED", and anything else is logged as `logText` and answered with
// `unexpectedMessage` ("UNEXPECTED_ERROR"). Programming errors pass on.
inline Failure commandFailure(const std::exception_ptr& error, const QString& unexpectedMessage, const QString& logText) {
  try {
    std::rethrow_exception(error);
  } catch (const ValidationException& e) {
    return ValidationFailure(e.message(), e.code());
  } catch (const PermissionException& e) {
    return PermissionFailure(e.message());
  } catch (const ConflictException& e) {
    return ConflictFailure(e.message(), e.code());
  } catch (const DatabaseException& e) {
    return DatabaseFailure(e.message(), e.code());
  } catch (const std::logic_error&) {
    throw;
  } catch (...) {
    Logger::error(logText, errorText(std::current_exception()));
    return UnexpectedFailure(unexpectedMessage);
  }
}

}  // namespace orvanta
