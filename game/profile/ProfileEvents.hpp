#pragma once
// Messages about the profile, published on the world's event hub by whoever changed it.
namespace zen {

// The cash balance changed (a pickup bought, a reward paid): whatever shows the balance reads it again.
struct CashChanged {};

}  // namespace zen
