#pragma once

namespace orvanta {

class ServiceRegistry;

// Hands the router the returns page.
void registerReturnsPresentation(ServiceRegistry& registry);

}  // namespace orvanta
