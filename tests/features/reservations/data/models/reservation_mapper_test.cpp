#include "features/reservations/data/models/reservation_mapper.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvanta {
namespace {

TEST(ReservationMapper, ReadsTheStoredNamesAndTheOlderNoShowSpelling) {
  const std::pair<const char*, ReservationStatus> names[] = {{"pending", ReservationStatus::Pending},
                                                             {"confirmed", ReservationStatus::Confirmed},
                                                             {"noShow", ReservationStatus::NoShow},
                                                             {"cancelled", ReservationStatus::Cancelled},
                                                             {"completed", ReservationStatus::Completed}};
  for (const auto& [name, status] : names) {
    EXPECT_EQ(reservationStatusName(status), name);
    EXPECT_EQ(ReservationMapper::statusFromString(QString::fromLatin1(name)), status) << name;
  }
  EXPECT_EQ(ReservationMapper::statusFromString("no_show"), ReservationStatus::NoShow);
}

TEST(ReservationMapper, RefusesAnyOtherTextNamingIt) {
  for (const char* text : {"NoShow", "Pending", "done", ""}) {
    try {
      (void)ReservationMapper::statusFromString(QString::fromLatin1(text));
      ADD_FAILURE() << "accepted " << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid reservation status: ") + text);
    }
  }
}

}  // namespace
}  // namespace orvanta
