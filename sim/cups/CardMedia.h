// The card's media as a queue names it: ID-1, 85.60 x 53.98 mm, in either orientation.
#ifndef QDXSIM_CARD_MEDIA_H
#define QDXSIM_CARD_MEDIA_H

#include <optional>
#include <string>
#include <vector>

namespace qdxsim {

// What CUPS's own PWG table calls the card; asked for where a queue takes custom sizes that
// include it but lists no card media of its own.
constexpr const char* kPwgIdCardMedia = "iso_id-1_53.98x85.6mm";

// A media a queue offers: its name and, where known, its size in hundredths of a millimetre.
struct MediaOffer {
    std::string name;
    int width = 0;
    int length = 0;
};

// The first offer of the ID-1 card's size, within half a millimetre, either side first; else PWG's
// card name when the offers' custom size range (custom_min_..., custom_max_...) holds the card;
// nullopt when neither. An offer without a size is sized from its name (PWG self-describing names,
// the names of PWG's and PPD's media tables); a card-size offer without a name goes by PWG's.
std::optional<std::string> IdCardMediaName(const std::vector<MediaOffer>& offers);

} // namespace qdxsim

#endif
