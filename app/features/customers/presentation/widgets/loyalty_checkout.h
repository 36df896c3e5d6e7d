#pragma once

#include "features/customers/domain/entities/loyalty.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace orvanta {

class AppText;
class AppTextField;
class LoyaltyCubit;
class StatStrip;

using LoyaltyRedemptionChanged = std::function<void(const LoyaltyRedemption&)>;

// How a bill that carries tax stores the value of redeemed points: the part taken off the price
// (the stored discount) and the part taken off the tax, computed by the code of the write. The
// two add up to the value.
struct LoyaltyValueSplit {
  int64_t discount = 0;
  int64_t tax = 0;
};
using LoyaltyValueSplitter = std::function<LoyaltyValueSplit(int64_t pointsValue)>;

// "استخدام نقاط الولاء": the customer's points and their value, and how many to spend on the
// bill. The entry never exceeds the balance (a negative one counts as 0) or the whole points the
// bill can take; what it hands over is always a valid number of points between 0 and that.
class LoyaltyRedeemField : public QWidget {
  Q_OBJECT

 public:
  LoyaltyRedeemField(LoyaltyBalance balance, LoyaltySettings settings, int64_t bill, LoyaltyRedemptionChanged onChanged,
                     bool enabled, QWidget* parent = nullptr);

  // New inputs: when the chosen points no longer fit, or the point value changed, they drop to
  // the new maximum and the change is reported once the new inputs are on screen.
  void setInputs(LoyaltyBalance balance, LoyaltySettings settings, int64_t bill, bool enabled);
  // With a splitter, the help line also says what the points' value becomes on a taxed bill.
  void setSplitter(LoyaltyValueSplitter splitter);

  [[nodiscard]] AppTextField* pointsField() const { return field_; }
  [[nodiscard]] int64_t points() const { return points_; }
  [[nodiscard]] int64_t maximum() const;

 private:
  void change(const QString& text);
  void refresh();
  void notify();

  LoyaltyBalance balance_;
  LoyaltySettings settings_;
  int64_t bill_;
  LoyaltyRedemptionChanged onChanged_;
  bool enabled_;
  int64_t points_ = 0;
  LoyaltyValueSplitter splitter_;
  QString error_;
  StatStrip* strip_ = nullptr;
  AppText* shortage_;
  AppTextField* field_;
};

// The block a paying dialog places for a chosen customer: loads the rules and the balance through
// its own state holder (new from the customers' widget sources; without one it shows nothing),
// shows a load failure as a grey line, nothing while the programme is off, else a
// LoyaltyRedeemField.
class LoyaltyCheckout : public QWidget {
  Q_OBJECT

 public:
  LoyaltyCheckout(QString actorId, QString customerId, int64_t bill, LoyaltyRedemptionChanged onChanged,
                  bool enabled = true, QWidget* parent = nullptr);
  ~LoyaltyCheckout() override;

  void setBill(int64_t bill);
  void setEnabled(bool enabled);
  void setSplitter(LoyaltyValueSplitter splitter);
  [[nodiscard]] LoyaltyRedeemField* field() const { return field_; }
  [[nodiscard]] LoyaltyCubit* cubit() const { return cubit_.get(); }

 private:
  void render();

  QString actorId_;
  QString customerId_;
  int64_t bill_;
  LoyaltyRedemptionChanged onChanged_;
  bool enabled_;
  std::shared_ptr<LoyaltyCubit> cubit_;
  LoyaltyValueSplitter splitter_;
  LoyaltyRedeemField* field_ = nullptr;
  AppText* failure_ = nullptr;
};

}  // namespace orvanta
