/*
 * Reads the current resources, plans and activities into a snapshot, judges each row against it in
 * memory, and creates the accepted ones through the resource repository. checkRow passes its
 * findings to insert in check.values under the keys name, activityId, planId and rate, so the two
 * methods must agree on those keys. Names meet only in the form normalizeImportName gives them,
 * which is why both the snapshot and the row lookups fold them.
 */
#include "features/data_import/data/handlers/resource_import_handler.h"

#include "core/database/app_database.h"
#include "core/error/exceptions.h"
#include "features/data_import/data/import_value_parsers.h"
#include "features/resources/domain/repositories/resource_repository.h"

namespace orvanta {

namespace {

constexpr int kMaxResourceNameLength = 100;

}  // namespace

ResourceImportHandler::ResourceImportHandler(std::shared_ptr<ResourceRepository> resources)
    : resources_(std::move(resources)) {}

const std::vector<ImportField>& ResourceImportHandler::fields() const {
  static const std::vector<ImportField> kFields = {
      {QStringLiteral("name"), true,
       {"name", "resource", "الاسم", "اسم", "اسم الجهاز", "الجهاز", "المورد", "اسم المورد"}},
      {QStringLiteral("activity"), true, {"activity", "النشاط", "نشاط"}},
      {QStringLiteral("plan"), false, {"plan", "pricing plan", "خطة التسعير", "خطة", "الخطة", "التسعيرة"}},
      {QStringLiteral("rate"), false, {"hourly rate", "rate", "سعر الساعة", "السعر بالساعة", "سعر"}},
  };
  return kFields;
}

// Deleted resources are left out, so their names do not count as taken. Inactive plans and
// archived activities are not loaded either, so a row that names one gets the same "not found"
// problem as a misspelt name.
ResourceImportSnapshot ResourceImportHandler::readSnapshot(AppDatabase& db) const {
  ResourceImportSnapshot snapshot;
  for (const SqlRow& row : db.select("SELECT name FROM resources WHERE is_deleted = 0")) {
    snapshot.existingKeys.insert(QStringLiteral("n:") + normalizeImportName(row.at(0).toText()));
  }
  for (const SqlRow& row :
       db.select("SELECT id, name, activity_id FROM pricing_plans WHERE is_active = 1 AND is_deleted = 0")) {
    // All plans of one folded name are kept, since several activities may each have a plan of that
    // name; checkRow picks among them by activity. A plan without an activity gets a null id here.
    snapshot.plansByName[normalizeImportName(row.at(1).toText())].push_back(
        ImportPlanRow{row.at(0).toText(), row.at(2).isNull() ? QString() : row.at(2).toText()});
  }
  // Later activities of one folded name replace earlier ones.
  for (const SqlRow& row :
       db.select("SELECT id, name FROM activities WHERE is_archived = 0 ORDER BY sort_order ASC, name ASC")) {
    snapshot.activityIdsByName.insert(normalizeImportName(row.at(1).toText()), row.at(0).toText());
  }
  return snapshot;
}

// Checking goes on after a problem, so one row can report faults in its name, activity, plan and
// rate together.
ImportRowCheck ResourceImportHandler::checkRow(const ImportCells& cells, const ResourceImportSnapshot& snapshot) const {
  QStringList problems;
  const QString nameCell = cellText(cells, QStringLiteral("name"));
  const QString name = cleanImportName(nameCell);
  checkImportName(nameCell, name, kMaxResourceNameLength, problems);

  const QString activity = cellText(cells, QStringLiteral("activity")).trimmed();
  std::optional<QString> activityId;
  if (activity.isEmpty()) {
    problems << QStringLiteral("النشاط مطلوب");
  } else {
    const auto found = snapshot.activityIdsByName.constFind(normalizeImportName(activity));
    if (found == snapshot.activityIdsByName.constEnd()) {
      problems << QStringLiteral("النشاط غير موجود");
    } else {
      activityId = *found;
    }
  }

  const QString plan = cellText(cells, QStringLiteral("plan")).trimmed();
  std::optional<QString> planId;
  if (!plan.isEmpty()) {
    const auto found = snapshot.plansByName.constFind(normalizeImportName(plan));
    if (found == snapshot.plansByName.constEnd()) {
      problems << QStringLiteral("خطة التسعير غير موجودة");
    } else if (activityId) {
      // Whether the plan belongs to the activity can be asked only once the activity is known.
      // With an unknown activity and an existing plan, the row reports the activity alone. The
      // first plan in read order wins.
      for (const ImportPlanRow& row : *found) {
        if (row.activityId == *activityId) {
          planId = row.id;
          break;
        }
      }
      if (!planId) problems << QStringLiteral("خطة التسعير لا تخص هذا النشاط");
    }
  }

  const QString rateText = cellText(cells, QStringLiteral("rate"));
  std::optional<int64_t> rate;
  if (!rateText.trimmed().isEmpty()) rate = parseImportPiastres(rateText);
  if (!rateText.trimmed().isEmpty() && !rate) {
    // A filled rate that does not read is a problem even beside a plan. Without a plan the rate
    // must be at least 1 piastre: a blank cell counts as 0 and "0" reads as 0, so both end in the
    // second problem. A plan name that was not found is still filled in, so it does not add that
    // problem.
    problems << QStringLiteral("سعر الساعة غير صالح");
  } else if (plan.isEmpty() && rate.value_or(0) < 1) {
    problems << QStringLiteral("حدد خطة التسعير أو سعر الساعة");
  }

  // This return must stay ahead of the code below: an absent activityId has always added a
  // problem, so past this point it can be dereferenced.
  if (!problems.isEmpty()) return ImportRowCheck::invalid(std::move(problems));

  ImportRowCheck check;
  check.values.insert(QStringLiteral("name"), name);
  check.values.insert(QStringLiteral("activityId"), *activityId);
  if (planId) check.values.insert(QStringLiteral("planId"), *planId);
  if (rate) check.values.insert(QStringLiteral("rate"), QVariant::fromValue<qint64>(*rate));
  // Built the same way as existingKeys in readSnapshot, so the two can be compared: "Table  One"
  // gives "n:table one". The comparison itself is not made here.
  check.key = QStringLiteral("n:") + normalizeImportName(name);
  return check;
}

void ResourceImportHandler::insert(AppDatabase&, const ImportRowCheck& check, const QString& actorUserId) const {
  const QVariantMap& v = check.values;
  CreateResourceParams params;
  params.name = v.value(QStringLiteral("name")).toString();
  params.category = ResourceCategory::Custom;
  params.type = ResourceType::Custom;
  params.actorUserId = actorUserId;
  params.activityId = v.value(QStringLiteral("activityId")).toString();
  // A row may carry both planId and rate; the rate is then dropped.
  if (v.contains(QStringLiteral("planId"))) {
    params.pricingPlanId = v.value(QStringLiteral("planId")).toString();
  } else if (v.contains(QStringLiteral("rate"))) {
    // A plan brings its own hourly rate.
    params.hourlyRate = v.value(QStringLiteral("rate")).toLongLong();
  }
  const Result<Resource> created = finishedOnWorker(resources_->createResource(params));
  if (created.isFailure()) throw ValidationException(created.failure().message(), QStringLiteral("VALIDATION_ERROR"));
}

}  // namespace orvanta
