/*
 * Gives each activity operation its own small class that forwards to a shared ActivityRepository.
 * No input is checked here: names, ids and the acting user pass through unchanged, and the
 * repository's future is returned as it is.
 */
#pragma once

#include "features/resources/domain/repositories/activity_repository.h"

#include <memory>

namespace orvanta {

class GetActivities {
 public:
  explicit GetActivities(std::shared_ptr<ActivityRepository> repository) : repository_(std::move(repository)) {}
  // By default only active entries are requested; a caller that must also show archived ones
  // passes false.
  Future<std::vector<Activity>> call(bool activeOnly = true) const { return repository_->getActivities(activeOnly); }

 private:
  std::shared_ptr<ActivityRepository> repository_;
};

class CreateActivity {
 public:
  explicit CreateActivity(std::shared_ptr<ActivityRepository> repository) : repository_(std::move(repository)) {}
  Future<Activity> call(const QString& name, const QString& actorUserId) const {
    return repository_->createActivity(name, actorUserId);
  }

 private:
  std::shared_ptr<ActivityRepository> repository_;
};

class RenameActivity {
 public:
  explicit RenameActivity(std::shared_ptr<ActivityRepository> repository) : repository_(std::move(repository)) {}
  Future<Activity> call(const QString& id, const QString& name, const QString& actorUserId) const {
    return repository_->renameActivity(id, name, actorUserId);
  }

 private:
  std::shared_ptr<ActivityRepository> repository_;
};

// Archiving is one-way, and no class here reverses it, so callers should confirm before calling.
class ArchiveActivity {
 public:
  explicit ArchiveActivity(std::shared_ptr<ActivityRepository> repository) : repository_(std::move(repository)) {}
  Future<Activity> call(const QString& id, const QString& actorUserId) const {
    return repository_->archiveActivity(id, actorUserId);
  }

 private:
  std::shared_ptr<ActivityRepository> repository_;
};

}  // namespace orvanta
