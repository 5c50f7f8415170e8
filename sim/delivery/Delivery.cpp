/*
 * Turns the spool setting into one shared, read-only delivery: through the spooler when set, to
 * the folder alone otherwise.
 */
#include "delivery/Delivery.h"

#include "delivery/FolderDelivery.h"
#include "delivery/SpooledDelivery.h"

namespace qdxsim {

std::shared_ptr<const Delivery> ChooseDelivery(const Settings& settings) {
    if (settings.spool)
        return std::make_shared<SpooledDelivery>(settings);
    return std::make_shared<FolderDelivery>(settings);
}

} // namespace qdxsim
