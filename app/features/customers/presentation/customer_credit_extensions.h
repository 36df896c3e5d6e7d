#pragma once

namespace orvanta {

// Hands the credit and membership parts to the customer profile: the credit figures, history and
// debt aging with "تحصيل دين" and "إعدادات الآجل", and the membership panel.
void registerCustomerCreditProfileExtensions();

}  // namespace orvanta
