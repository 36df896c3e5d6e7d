#pragma once

#include <memory>
#include <vector>

namespace orvanta {

// An immutable list that the copies of a state share: copying the state copies a pointer, not the
// items (a month of a busy kitchen's orders, each with its lines), and what keeps rows to draw
// later holds the same list. Two lists are equal when they hold equal items.
template <class T>
class SharedList {
 public:
  SharedList() = default;
  SharedList(std::vector<T> items)  // NOLINT(google-explicit-constructor): a list is its items
      : items_(std::make_shared<const std::vector<T>>(std::move(items))) {}

  [[nodiscard]] const std::vector<T>& items() const { return items_ ? *items_ : noItems(); }
  // The items, kept alive for as long as the caller holds them.
  [[nodiscard]] std::shared_ptr<const std::vector<T>> shared() const {
    return items_ ? items_ : std::make_shared<const std::vector<T>>();
  }

  [[nodiscard]] std::size_t size() const { return items().size(); }
  [[nodiscard]] bool empty() const { return items().empty(); }
  [[nodiscard]] const T& operator[](std::size_t i) const { return items()[i]; }
  [[nodiscard]] auto begin() const { return items().begin(); }
  [[nodiscard]] auto end() const { return items().end(); }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.items_ == b.items_ || a.items() == b.items();
  }

 private:
  static const std::vector<T>& noItems() {
    static const std::vector<T> none;
    return none;
  }

  std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace orvanta
