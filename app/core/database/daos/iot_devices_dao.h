#pragma once

namespace orvanta {

class AppDatabase;

// Exists for the IoT devices table, which nothing in the system queries; it has no operations.
class IotDevicesDao {
 public:
  explicit IotDevicesDao(AppDatabase& db);

 private:
  [[maybe_unused]] AppDatabase& db_;
};

}  // namespace orvanta
