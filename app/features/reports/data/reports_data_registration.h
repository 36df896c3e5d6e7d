#pragma once

namespace orvanta {

class ServiceRegistry;

// The reports' data side, each a lazily created single instance: AccountingRepository (an
// AccountingRepositoryImpl over the database and one AccountingReportCalculator) and the
// GenerateAccountingReport use case over it. Types already registered are left as they are.
void registerReportsDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
