/*
 * Turns a user's customer rights into rows of three-way choices and every press into a complete
 * new override map. The constructor builds the rows once and afterwards only their captions and
 * selections change. A press copies the current overrides, changes one entry and hands the copy to
 * the owner; the editor's own map changes only when the owner answers through setOverrides. Both
 * setters end in refresh, which redraws from the stored role and map. The lists of shown rights,
 * captions and choices share one index, so they must grow together.
 */
#include "features/users/presentation/widgets/user_permission_grants.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/retail_shell.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The segments' values: 0 follows the role, 1 grants, 2 withdraws.
int choiceOf(const std::optional<bool>& flag) {
  // `!flag` asks whether a value is present, not whether it is false: an empty flag gives 0, while
  // a present false goes on to the next line and gives 2.
  if (!flag) return 0;
  return *flag ? 1 : 2;
}

// The inverse of choiceOf for 0, 1 and 2. A number outside 1 and 2 also ends as "follow the role",
// so an unexpected value neither grants nor withdraws.
std::optional<bool> flagOf(int choice) {
  if (choice == 1) return true;
  if (choice == 2) return false;
  return std::nullopt;
}

}  // namespace

// This order is the order of the rows, and the list also decides which keys a press writes into
// the new map. The count is part of the return type, so adding a right means changing the header
// as well.
const std::array<Permission, 12>& customerPermissionOverrides() {
  static const std::array<Permission, 12> rights = {
      Permission::viewCustomers,        Permission::editCustomers,       Permission::viewCustomerFinancials,
      Permission::viewSalesHistory,     Permission::manageCustomerCredit, Permission::overrideCreditLimit,
      Permission::collectCustomerDebt,  Permission::adjustLoyalty,       Permission::manageLoyaltySettings,
      Permission::managePackages,       Permission::sellPackages,        Permission::refundPackages,
  };
  return rights;
}

UserPermissionGrantsEditor::UserPermissionGrantsEditor(UserRole role, PermissionOverrideEdits overrides,
                                           std::function<void(PermissionOverrideEdits)> onChanged,
                                           bool canManageUsers, QWidget* parent)
    : QWidget(parent), role_(role), overrides_(std::move(overrides)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("user-permission-grants"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  // Without the right to manage users no row is built and the lists stay empty. Later calls of
  // setRole and setOverrides still work, because refresh then loops over nothing.
  if (!canManageUsers) {
    hide();
    return;
  }
  auto* heading = new AppText(QStringLiteral("صلاحيات العملاء"), AppTextStyles::sectionTitle(), this);
  heading->setHeading(true);
  layout->addWidget(heading);

  // The retail edition sells no play packages: their three rights are not offered there.
  const bool retail = RetailShellScope::isRetailOf(parent);
  for (Permission permission : customerPermissionOverrides()) {
    const bool packageRight = permission == Permission::managePackages || permission == Permission::sellPackages ||
                              permission == Permission::refundPackages;
    // A retail editor ends with 12 - 3 = 9 rows. The skip must come before the push into shown_,
    // or the indexes of the three lists would drift apart.
    if (retail && packageRight) continue;
    shown_.push_back(permission);
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("grant-row-") + permissionName(permission));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    rowLayout->setSpacing(8);
    auto* texts = new QWidget(row);
    auto* textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    auto* label = new AppText(permissionLabel(permission), AppTextStyles::bodyStrong(), texts);
    label->setMaxLines(2);
    textLayout->addWidget(label);
    auto* byRole = new AppText(QString(), AppTextStyles::captionMuted(), texts);
    byRole->setObjectName(QStringLiteral("grant-default-") + permissionName(permission));
    textLayout->addWidget(byRole);
    defaults_.push_back(byRole);
    rowLayout->addWidget(texts, 1);

    // The segment values 0, 1 and 2 must agree with choiceOf and flagOf. The initial 0 is only a
    // placeholder until refresh at the end of the constructor sets the stored choice.
    auto* choice = new AppSegmentedControl(
        {AppSegment::of(0, QStringLiteral("افتراضي")), AppSegment::of(1, QStringLiteral("منح")),
         AppSegment::of(2, QStringLiteral("سحب"))},
        QVariant(0),
        [this, permission](const QVariant& value) {
          // The map is rebuilt over all twelve rights, not just the shown ones, so a package
          // override hidden in retail is passed on unchanged. Example: with only viewCustomers =
          // true stored, withdrawing editCustomers yields true for the first, false for the second
          // and an empty flag for the other ten.
          PermissionOverrideEdits next;
          for (Permission right : customerPermissionOverrides()) {
            const auto it = overrides_.find(right);
            next[right] = it == overrides_.end() ? std::nullopt : it->second;
          }
          // Must follow the loop, which has just copied the old value of this same right.
          next[permission] = flagOf(value.toInt());
          // overrides_ is left as it was. If the owner does not pass the map back, the next press
          // starts from the old one and loses this change.
          if (onChanged_) onChanged_(std::move(next));
        },
        AppSegmentedLevel::secondary, row);
    choice->setObjectName(QStringLiteral("grant-") + permissionName(permission));
    choices_.push_back(choice);
    rowLayout->addWidget(choice, 0, Qt::AlignVCenter);
    layout->addWidget(row);
  }
  refresh();
}

// Changes what the captions say about the role; the selections come from overrides_ and stay the
// same.
void UserPermissionGrantsEditor::setRole(UserRole role) {
  role_ = role;
  refresh();
}

void UserPermissionGrantsEditor::setOverrides(PermissionOverrideEdits overrides) {
  overrides_ = std::move(overrides);
  refresh();
}

void UserPermissionGrantsEditor::refresh() {
  const PermissionChecker checker;
  const std::vector<Permission>& rights = shown_;
  for (size_t i = 0; i < choices_.size(); ++i) {
    // The checker gets an empty grants map in place of overrides_, so the caption tells what the
    // role gives by itself even when the user's override says otherwise.
    const bool byRole = checker.hasPermission(role_, rights[i], PermissionOverrides{PermissionGrants{}, std::nullopt});
    defaults_[i]->setText(byRole ? QStringLiteral("افتراضي الدور: ممنوح") : QStringLiteral("افتراضي الدور: غير ممنوح"));
    // A right missing from the map and one present with an empty flag look the same here: both
    // select 0.
    const auto it = overrides_.find(rights[i]);
    choices_[i]->setSelected(QVariant(choiceOf(it == overrides_.end() ? std::nullopt : it->second)));
  }
}

}  // namespace orvanta
