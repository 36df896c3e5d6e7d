/*
 * Turns CSV bytes into a judged preview, and later an accepted preview into stored records, both
 * as work on the database. Preview reads the table, picks cells by the column mapping and lets
 * classify give each row a status. Commit starts from those rows, not from the file: it runs the
 * same classify against a fresh snapshot and inserts what still passes or was confirmed. The audit
 * row written last doubles as the memory for repeated requests, so commit looks for it before it
 * inserts anything.
 */
#include "features/data_import/data/data_import_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_action.h"
#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/data_import/data/csv_table_reader.h"
#include "features/data_import/data/handlers/import_entity_handler.h"

#include <algorithm>

namespace orvanta {

namespace {

// Written by commitIn and searched by priorResult. If the two sides differed, a repeated request
// would no longer be recognised and its rows would be judged and inserted again.
const QString kAuditEntityType = QStringLiteral("data_import");
const QString kDuplicateExisting = QStringLiteral("موجود مسبقاً");
const QString kDuplicateInFile = QStringLiteral("مكرر في الملف");

// Permission and validation refusals keep their message and code; everything else is logged and
// becomes the unexpected failure of the import with the error's text.
const FailureMap kImportFailures =
    FailureMap()
        .keeping({Thrown::permission, Thrown::validation})
        .otherwise(FailureKind::Unexpected, FailureText::after(QStringLiteral("فشل الاستيراد ولم يتم حفظ أي بيانات: ")),
                   FailureCode::standard(), FailureLog::error(QStringLiteral("CSV import failed")));

// Runs an import operation on the worker, failing by kImportFailures.
template <class T, class Body>
Future<T> runImport(AppDatabase& db, Body body) {
  return runRepositoryOperation<T>(db, kImportFailures, std::move(body));
}

const ImportEntityHandler& handlerFor(const std::map<ImportEntity, std::shared_ptr<const ImportEntityHandler>>& handlers,
                                      ImportEntity entity) {
  // A kind without a registered handler is refused as a validation error, so its message reaches
  // the caller unchanged instead of being wrapped as an unexpected failure.
  const auto found = handlers.find(entity);
  if (found == handlers.end()) throw ValidationException(QStringLiteral("نوع الاستيراد غير مدعوم"));
  return *found->second;
}

ImportCells cellsOf(const std::vector<ImportField>& fields, const std::map<QString, int>& mapping, const QStringList& row) {
  ImportCells cells;
  cells.reserve(fields.size());
  for (const ImportField& field : fields) {
    const auto column = mapping.find(field.key);
    // Rows may be shorter than the header. With a field mapped to column 3 and a row of two cells,
    // the field gets an empty text, the same as a field without a mapping, and the handler decides
    // whether blank is acceptable.
    const bool present = column != mapping.end() && column->second >= 0 && column->second < row.size();
    cells.push_back(ImportCell{field.key, present ? row.at(column->second) : QString()});
  }
  return cells;
}

QStringList missingRequiredOf(const std::vector<ImportField>& fields, const std::map<QString, int>& mapping) {
  QStringList missing;
  for (const ImportField& field : fields) {
    if (field.required && !mapping.count(field.key)) missing << field.key;
  }
  return missing;
}

// Keeps the handler's verdict beside the row, because commit needs the checked values for insert
// while preview passes on the row alone.
struct Classified {
  ImportRowCheck check;
  ImportRow row;
};

// Judges the rows in order against the snapshot and against each other: the first row with a key
// wins, every later row with that key is a duplicate in the file.
std::vector<Classified> classify(const ImportEntityHandler& handler, const ImportSnapshot& snapshot,
                                 std::vector<ImportRow> rows) {
  QSet<QString> seen;
  seen.reserve(static_cast<qsizetype>(rows.size()));
  std::vector<Classified> out;
  out.reserve(rows.size());
  for (ImportRow& row : rows) {
    // Braced initialisers are evaluated from left to right, so check reads the cells before the
    // row is moved away. Swapping the two members would hand check an emptied row.
    Classified c{handler.check(row.cells, snapshot), std::move(row)};
    // A row coming from a preview may still carry the key of its earlier judgement. Clearing it
    // here means the key is set again just for rows that need confirmation now.
    c.row.zeroCostKey.reset();
    if (!c.check.key) {
      c.row.status = ImportRowStatus::invalid;
      c.row.problems = c.check.problems;
    } else if (snapshot.existingKeys.contains(*c.check.key)) {
      c.row.status = ImportRowStatus::duplicateExisting;
      c.row.problems = QStringList{kDuplicateExisting};
    } else if (seen.contains(*c.check.key)) {
      c.row.status = ImportRowStatus::duplicateInFile;
      c.row.problems = QStringList{kDuplicateInFile};
    } else {
      // Keys enter the set for rows awaiting confirmation too, so a later row with the same key is
      // a duplicate even if the first one is never confirmed. Invalid rows have no key and block
      // nothing.
      seen.insert(*c.check.key);
      if (c.check.needsZeroCostConfirmation) {
        c.row.status = ImportRowStatus::requiresZeroCostConfirmation;
        c.row.problems = c.check.problems;
        c.row.zeroCostKey = c.check.key;
      } else {
        c.row.status = ImportRowStatus::valid;
        c.row.problems.clear();
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

Permission rightOf(ImportEntity entity) {
  switch (entity) {
    case ImportEntity::products: return Permission::createProduct;
    case ImportEntity::customers: return Permission::editCustomers;
    case ImportEntity::resources: return Permission::manageResources;
  }
  // Reached just for a value outside the enumeration; the switch covers the three kinds.
  return Permission::createProduct;
}

void requireAdmin(AppDatabase& d, const QString& actorUserId, ImportEntity entity) {
  requireAdministratorPermissionNow(d, actorUserId, rightOf(entity), QStringLiteral("استيراد البيانات متاح للمدير فقط"));
}

int countOf(const OrderedJson& counts, const char* key) {
  const OrderedJson* value = counts.is_object() ? findMember(counts, key) : nullptr;
  // A missing member, a non-integer value or a stored value that is not an object reads as 0, so
  // an incomplete audit value still gives a usable result.
  if (!value || !value->is_number_integer()) return 0;
  return value->get<int>();
}

// The result stored by an earlier commit of the same request, read back from its audit row.
std::optional<ImportResult> priorResult(AppDatabase& d, ImportEntity entity, const QString& requestId) {
  // The oldest matching row is taken, with the id settling equal times, so repeated lookups give
  // the same answer.
  const std::vector<SqlRow> rows = d.select(
      "SELECT new_value FROM audit_logs WHERE action = ? AND entity_type = ? AND entity_id = ? "
      "ORDER BY created_at, id LIMIT 1",
      {auditActionName(AuditAction::dataImported), kAuditEntityType, requestId});
  if (rows.empty()) return std::nullopt;
  const SqlValue& stored = rows.front().at(0);
  // A null value or text that does not parse becomes an empty object. The request still counts as
  // done, with zero counts, rather than being imported a second time.
  const OrderedJson counts =
      stored.isNull() ? OrderedJson::object() : parseJson(stored.toText()).value_or(OrderedJson::object());
  ImportResult result;
  result.entity = entity;
  result.requestId = requestId;
  result.fileRowCount = countOf(counts, "file_rows");
  result.insertedCount = countOf(counts, "inserted");
  result.skippedCount = countOf(counts, "skipped");
  result.invalidCount = countOf(counts, "invalid");
  result.pendingZeroCostCount = countOf(counts, "zero_cost_pending");
  // The replay carries the counts but no rows, since the audit value does not hold them.
  result.isReplay = true;
  return result;
}

OrderedJson auditValue(const ImportResult& result) {
  OrderedJson value = OrderedJson::object();
  value["entity"] = importEntityName(result.entity);
  value["file_rows"] = result.fileRowCount;
  value["inserted"] = result.insertedCount;
  value["skipped"] = result.skippedCount;
  value["invalid"] = result.invalidCount;
  // Left out when zero; countOf reads the absent member back as 0.
  if (result.pendingZeroCostCount > 0) value["zero_cost_pending"] = result.pendingZeroCostCount;
  return value;
}

// The check handed to insert for a row whose zero cost the operator confirmed.
ImportRowCheck zeroCostConfirmed(const ImportRowCheck& check) {
  // The confirmation flag and the problem text are left behind, and the consent travels as a value
  // that ProductImportHandler::insert looks for under this exact name.
  ImportRowCheck confirmed;
  confirmed.key = check.key;
  confirmed.values = check.values;
  confirmed.values.insert(QStringLiteral("zeroCostConfirmed"), true);
  return confirmed;
}

ImportPreview previewIn(AppDatabase& d, const ImportEntityHandler& handler, const QByteArray& bytes,
                        const std::optional<std::map<QString, int>>& givenMapping) {
  const CsvTable table = readCsvTable(bytes);
  // The reader throws when no row is left, so front() exists and size() - 1 below cannot wrap
  // around.
  const QStringList& header = table.front();
  const std::vector<ImportField>& fields = handler.fields();
  const std::map<QString, int> mapping = givenMapping ? *givenMapping : autoImportMapping(fields, header);
  std::vector<ImportRow> rows;
  rows.reserve(table.size() - 1);
  for (size_t i = 1; i < table.size(); ++i) {
    ImportRow row;
    // Numbers start at 1 with the header, so table[1] becomes row 2. Rows the reader dropped as
    // empty are not counted.
    row.number = static_cast<int>(i) + 1;
    row.cells = cellsOf(fields, mapping, table[i]);
    rows.push_back(std::move(row));
  }
  const std::shared_ptr<const ImportSnapshot> snapshot = handler.loadSnapshot(d);
  std::vector<ImportRow> classified;
  classified.reserve(rows.size());
  for (Classified& c : classify(handler, *snapshot, std::move(rows))) classified.push_back(std::move(c.row));
  return ImportPreview(handler.entity(), header, mapping, missingRequiredOf(fields, mapping), std::move(classified));
}

ImportResult commitIn(AppDatabase& d, const ImportEntityHandler& handler, const QString& actorUserId,
                      const QSet<QString>& confirmedZeroCostKeys, const ImportPreview& preview,
                      const QString& requestId, const DateTime& now) {
  // The right is checked before the replay lookup, so even the counts of an earlier import are
  // withheld from a user without it.
  requireAdmin(d, actorUserId, handler.entity());
  if (requestId.isEmpty()) throw ValidationException(QStringLiteral("معرف طلب الاستيراد مطلوب"));
  // On a replay the given preview is ignored: no snapshot is read, no row is inserted and no
  // second audit row is written.
  if (std::optional<ImportResult> prior = priorResult(d, preview.entity(), requestId)) return *prior;

  const std::shared_ptr<const ImportSnapshot> snapshot = handler.loadSnapshot(d);
  ImportResult result;
  result.entity = preview.entity();
  result.requestId = requestId;
  result.fileRowCount = static_cast<int>(preview.rows().size());
  std::vector<ImportRow> accepted;
  for (const ImportRow& row : preview.rows()) {
    // Rows the preview turned down keep their status and problems and go straight to the result.
    // They are not judged again, even if the record they collided with has since gone.
    if (row.status == ImportRowStatus::valid || row.status == ImportRowStatus::requiresZeroCostConfirmation) {
      accepted.push_back(row);
    } else {
      result.rows.push_back(row);
    }
  }
  int extraSkipped = 0;
  int extraInvalid = 0;
  // classify finishes for the whole list before the first insert, so the snapshot never has to
  // reflect records stored by this loop. Collisions within the file are found by its own set of
  // keys.
  for (Classified& c : classify(handler, *snapshot, std::move(accepted))) {
    // The status test must come first: classify sets zeroCostKey for exactly this status, and the
    // optional is empty otherwise.
    const bool confirmed = c.row.status == ImportRowStatus::requiresZeroCostConfirmation &&
                           confirmedZeroCostKeys.contains(*c.row.zeroCostKey);
    if (c.row.status == ImportRowStatus::valid || confirmed) {
      try {
        handler.insert(d, confirmed ? zeroCostConfirmed(c.check) : c.check, actorUserId);
        ++result.insertedCount;
      } catch (const ImportRowAbortedException& refused) {
        c.row.status = ImportRowStatus::invalid;
        c.row.zeroCostKey.reset();
        c.row.problems = QStringList{refused.message()};
        result.rows.push_back(std::move(c.row));
        ++extraInvalid;
      }
      // An inserted row is just counted; result.rows lists the rows that were not stored.
      continue;
    }
    if (c.row.status == ImportRowStatus::requiresZeroCostConfirmation) {
      ++result.pendingZeroCostCount;
    } else if (c.row.status == ImportRowStatus::invalid) {
      // Judged valid at preview time, refused now (say its category was removed meanwhile).
      ++extraInvalid;
    } else {
      ++extraSkipped;
    }
    result.rows.push_back(std::move(c.row));
  }
  // The new refusals are added to those the preview counted. If it reported 2 skipped rows and one
  // accepted row now matches an existing key, the result says 3.
  result.skippedCount = preview.skippedCount() + extraSkipped;
  result.invalidCount = preview.invalidCount() + extraInvalid;
  // Rows refused by the preview were added first and those refused now after them. Sorting
  // restores file order: row 7 from the preview and row 3 from this pass come out as 3, 7.
  std::stable_sort(result.rows.begin(), result.rows.end(),
                   [](const ImportRow& a, const ImportRow& b) { return a.number < b.number; });
  // Must follow the inserts, because it stores the final counts, and must share their transaction,
  // so a request id is remembered exactly when its records are kept.
  writeCustomerAudit(d, actorUserId, auditActionName(AuditAction::dataImported), kAuditEntityType, requestId,
                     std::nullopt, auditValue(result), now);
  return result;
}

}  // namespace

std::map<QString, int> autoImportMapping(const std::vector<ImportField>& fields, const QStringList& header) {
  QStringList folded;
  folded.reserve(header.size());
  for (const QString& text : header) folded << normalizeImportHeader(text);
  std::map<QString, int> mapping;
  QSet<int> taken;
  for (const ImportField& field : fields) {
    QSet<QString> aliases;
    for (const QString& alias : field.aliases) aliases.insert(normalizeImportHeader(alias));
    // The columns are walked from the left and the aliases form a set, so their order gives no
    // preference. For product headers "Item" and "Name" the name field takes column 0, and "Name"
    // stays unmapped.
    for (int column = 0; column < folded.size(); ++column) {
      if (taken.contains(column) || !aliases.contains(folded[column])) continue;
      mapping[field.key] = column;
      taken.insert(column);
      break;
    }
  }
  return mapping;
}

DataImportRepositoryImpl::DataImportRepositoryImpl(std::shared_ptr<AppDatabase> db,
                                                   const std::vector<std::shared_ptr<const ImportEntityHandler>>& handlers,
                                                   std::shared_ptr<const Clock> clock)
    : db_(std::move(db)), clock_(std::move(clock)) {
  for (const auto& handler : handlers) handlers_[handler->entity()] = handler;
}

Future<ImportPreview> DataImportRepositoryImpl::preview(const QByteArray& bytes,
                                                        const std::optional<std::map<QString, int>>& mapping,
                                                        ImportEntity entity) {
  // The work may run after this call has returned, so the lambda holds copies of the handler map
  // and the arguments instead of references or this.
  return runImport<ImportPreview>(*db_, [handlers = handlers_, bytes, mapping, entity](AppDatabase& d) {
    return previewIn(d, handlerFor(handlers, entity), bytes, mapping);
  });
}

Future<ImportResult> DataImportRepositoryImpl::commit(const QString& actorUserId, const QSet<QString>& confirmedZeroCostKeys,
                                                      const ImportPreview& preview, const QString& requestId) {
  // Both ids are trimmed before use, so " r1 " and "r1" find the same earlier import, and an id of
  // blanks becomes empty and is refused in commitIn.
  return runImport<ImportResult>(*db_, [handlers = handlers_, clock = clock_, actor = actorUserId.trimmed(),
                                        confirmedZeroCostKeys, preview, request = requestId.trimmed()](AppDatabase& d) {
    return d.transaction([&] {
      return commitIn(d, handlerFor(handlers, preview.entity()), actor, confirmedZeroCostKeys, preview, request,
                      localNowOf(clock));
    });
  });
}

}  // namespace orvanta
