// Which of a queue's media the card asks for: ID-1 in either orientation by the queue's own name
// for it, PWG's name where the queue takes a custom size range that holds the card, else none.
#include "cups/CardMedia.h"

#include <gtest/gtest.h>

using qdxsim::IdCardMediaName;
using qdxsim::MediaOffer;

// Sizes are in hundredths of a millimetre, so the card, 53.98 x 85.6 mm, is 5398 by 8560. An offer
// with both sides given goes by them: card-stock at 8560 x 5398 is the card whatever its name
// says. A zero on either side sends the offer back to its name.
TEST(CardMedia, TheQueuesOwnNameForTheCard) {
    const struct {
        const char* what;
        // A row with just a name has its size read from that name. 54.48 x 86.1 mm is 0.5 off on
        // both sides and still the card; 54.5 x 86.6 mm is 0.52 and 1.0 off and is not. The ends
        // of a custom range get no such slack: custom_min_54x54mm starts 0.02 past the short side
        // and already shuts the card out.
        std::vector<MediaOffer> offers;
        // No value means that no media is to be asked for; an empty name would not compare equal
        // to it.
        std::optional<std::string> expected;
    } cases[] = {
        {"PWG's name, the short side first",
         {{"na_letter_8.5x11in"}, {"iso_id-1_53.98x85.6mm"}},
         "iso_id-1_53.98x85.6mm"},
        {"a driver's card size",
         {{"iso_a4_210x297mm"}, {"custom_85.6x53.98mm_85.6x53.98mm"}},
         "custom_85.6x53.98mm_85.6x53.98mm"},
        {"a card printer's own name for a size within half a millimetre",
         {{"om_card_54x86mm"}},
         "om_card_54x86mm"},
        {"one millimetre off is another card", {{"om_small-card_54.5x86.6mm"}}, std::nullopt},
        {"half a millimetre off both ways is still the card",
         {{"custom_54.48x86.1mm_54.48x86.1mm"}},
         "custom_54.48x86.1mm_54.48x86.1mm"},
        {"the card's width with another length",
         {{"custom_53.98x297mm_53.98x297mm"}},
         std::nullopt},
        {"the card's length with another width", {{"custom_100x85.6mm_100x85.6mm"}}, std::nullopt},
        {"the card's long side twice", {{"custom_85.6x85.6mm_85.6x85.6mm"}}, std::nullopt},
        {"a size half known goes by its name",
         {{"iso_id-1_53.98x85.6mm", 0, 8560}, {"na_letter_8.5x11in", 21590, 0}},
         "iso_id-1_53.98x85.6mm"},
        {"a size half known goes by its name, the other half",
         {{"na_letter_8.5x11in", 21590, 0}, {"iso_id-1_53.98x85.6mm", 5398, 0}},
         "iso_id-1_53.98x85.6mm"},
        {"a PPD's name for a size", {{"EnvDL"}, {"Letter"}}, std::nullopt},
        {"the media database's sizes, with their PWG names",
         {{"na_letter_8.5x11in"}, {"", 21590, 27940}, {"card-stock", 8560, 5398}},
         "card-stock"},
        {"a nameless card size in the media database goes by PWG's name",
         {{"", 5398, 8560}},
         "iso_id-1_53.98x85.6mm"},
        {"office paper only",
         {{"na_letter_8.5x11in"}, {"iso_a4_210x297mm"}, {"iso_dl_110x220mm"}},
         std::nullopt},
        {"a custom range that holds the card",
         {{"na_letter_8.5x11in"}, {"custom_min_50x50mm"}, {"custom_max_215.9x355.6mm"}},
         "iso_id-1_53.98x85.6mm"},
        {"a custom range that ends at the card",
         {{"custom_min_53.98x85.6mm"}, {"custom_max_53.98x85.6mm"}},
         "iso_id-1_53.98x85.6mm"},
        {"a custom range whose shortest is past the card's short side",
         {{"custom_min_54x54mm"}, {"custom_max_300x300mm"}},
         std::nullopt},
        {"a custom range whose shortest is past the card's long side",
         {{"custom_min_50x86mm"}, {"custom_max_300x300mm"}},
         std::nullopt},
        {"a custom range that ends short of the card's short side",
         {{"custom_min_10x10mm"}, {"custom_max_53x300mm"}},
         std::nullopt},
        {"a custom range that ends short of the card's long side",
         {{"custom_min_10x10mm"}, {"custom_max_85x85mm"}},
         std::nullopt},
        {"a custom range too large for the card",
         {{"custom_min_3x5in"}, {"custom_max_8.5x14in"}},
         std::nullopt},
        {"nothing offered", {}, std::nullopt},
        {"a name CUPS cannot read", {{"CR80 card"}, {"iso_id-1_garbage"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Every row fails on the same line below, so the trace is what tells which row it was.
        SCOPED_TRACE(c.what);
        // EXPECT rather than ASSERT lets the rows after a failed one still run.
        EXPECT_EQ(IdCardMediaName(c.offers), c.expected);
    }
}
