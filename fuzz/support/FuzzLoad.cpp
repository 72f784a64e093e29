/*
 * Puts the shared load budget back to its default before an input.
 */
#include "fuzz/support/FuzzLoad.h"

#include "core/stream/LoadBudget.h"

void FuzzLoad::begin()
{
    LoadBudget &budget = LoadBudget::instance();
    budget.setLimit(LoadBudget::DEFAULT_LIMIT);
    budget.reset();
}
