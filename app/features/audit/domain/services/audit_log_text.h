#pragma once

#include "core/utils/audit_action.h"
#include "core/utils/date_time.h"
#include "core/utils/ordered_json_fwd.h"

#include <QString>

namespace orvanta {

// The Arabic texts of audit entries, shared by the audit screen and its export.

// The label of an action in the audit screen's rows, details, filter and active-filters text.
[[nodiscard]] QString auditActionLabel(AuditAction action);
// The label written to a CSV export: the screen's label, shortened for six actions.
[[nodiscard]] QString auditActionExportLabel(AuditAction action);
// The Arabic name of a known entity type (compared in lower case); any other type as stored.
[[nodiscard]] QString auditEntityTypeDisplayName(const QString& entityType);
// The same on the log screen, with a name for every entity type the system writes (the export
// keeps its own list); an unknown type as written.
[[nodiscard]] QString auditEntityTypeScreenName(const QString& entityType);
// A stored value as people read it: "{key: value, ...}" in stored order, texts without quotation
// marks, lists in brackets, none as "null".
[[nodiscard]] QString auditMapText(const OrderedJson& value);
// The entry's time with seconds in Arabic-Indic digits: "yyyy/MM/dd HH:mm:ss".
[[nodiscard]] QString auditTimeText(const DateTime& timestamp);

}  // namespace orvanta
