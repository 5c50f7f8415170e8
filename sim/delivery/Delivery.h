// Where the cards of the virtual printers go: chosen once from the settings, it answers every
// question whose answer depends on that, so no other room asks the settings whether it spools.
#ifndef QDXSIM_DELIVERY_H
#define QDXSIM_DELIVERY_H

#include "control/Settings.h"
#include "delivery/Card.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qdxsim {

// A process on its way out waits for no scheduler.
enum class Departure { Ordinary, ProcessEnding };

// Printers are named by their driver names, the libraries' single-byte strings. The calls marked
// "may ask the spooler" can take as long as a scheduler does: a caller holds no lock meanwhile.
class Delivery {
public:
    virtual ~Delivery() = default;

    // Whether the printer may open (its name already checked): kOk or why not. May ask the spooler.
    virtual int32_t MayOpen(const std::string& printer) const = 0;
    // Whether a job printed on the printer would be taken when its card leaves: kOk or why not.
    // May ask the spooler.
    virtual int32_t TakesJob(const std::string& printer) const = 0;
    // Whether the printer's card stripe reaches an encoder: kOk or why not, told to the operator
    // when asked to (once for a handle, not at every stripe call).
    virtual int32_t TakesStripe(const std::string& printer, bool tell) const = 0;
    // Whether a picture of this many pixels can go where the card goes.
    virtual bool EmbedsPicture(int width, int height) const = 0;
    // The card's one way out of its printer: kOk or what failed. May ask the spooler.
    virtual int32_t Deliver(const std::string& printer, const Card& card,
                            Departure departure) const = 0;
};

std::shared_ptr<const Delivery> ChooseDelivery(const Settings& settings);

} // namespace qdxsim

#endif
