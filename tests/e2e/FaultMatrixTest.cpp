// Every library function failing during a full request (Front, Back and Check): the status line,
// the handle and graphics context closed exactly once, and the card out of the printer.
#include "QtPrinting.h"
#include "SimTestSupport.h"
#include "WindowDriver.h"
#include "base/Errors.h"
#include "control/Control.h"
#include "printer/Printers.h"
#include "window/TMainForm.h"

#include <gtest/gtest.h>
#include <map>

using namespace simtest;

namespace {

enum class Card { LeftThePrinter, StaysInThePrinter, NeverFed };

struct Counts {
    std::map<std::string, int> calls;
    static Counts Now() {
        Counts c;
        for (const char* f : {"QDXGetHandle", "QDXCloseHandle", "QDXGDIInitGraphics",
                              "QDXGDICloseGraphics", "QDXPRNEjectCard"})
            c.calls[f] = qdxsim::Control::Instance().CallCount(f);
        c.calls["handles handed out"] =
            qdxsim::Control::Instance().CallsEndedWith("QDXGetHandle", qdxsim::kOk);
        return c;
    }
    int Since(const Counts& before, const char* f) const {
        return calls.at(f) - before.calls.at(f);
    }
};

} // namespace

TEST(FaultMatrix, EveryFunctionFailingDuringAFullRequest) {
    const char* const printer = "Matrix Printer";
    const struct {
        const char* function;
        QString status;
        Card card;
    } cases[] = {
        {"QDXGetHandle", "Mag Encoder Open Error: 77", Card::NeverFed}, // nothing else ran
        {"QDXCloseHandle", "Printing Successfully completed", Card::LeftThePrinter},
        {"QDXPRNEjectCard", "Printing Successfully completed",
         Card::LeftThePrinter}, // not called: Front is ticked
        {"QDXPRNReadMag", "Mag Error: Encoded vs. Read; Printing Successfully completed",
         Card::LeftThePrinter},
        {"QDXPRNWriteMag", "Mag Error: Encoded vs. Read; Printing Successfully completed",
         Card::LeftThePrinter},
        {"QDXPRNGetSDKVer", "Printing Successfully completed", Card::LeftThePrinter},
        // No context opened, so no print job could take the card out: it stays in the printer.
        {"QDXGDIInitGraphics", "Printing CloseGraphics Error: 201", Card::StaysInThePrinter},
        {"QDXGDIDrawText", "Printing DrawText Error: 77", Card::LeftThePrinter},
        {"QDXGDIDrawLine", "Printing DrawLine Error: 77", Card::LeftThePrinter},
        {"QDXGDIDrawImageRect", "Printing DrawImage Error: 77", Card::LeftThePrinter},
        {"QDXGDIDrawBarCode", "Printing DrawBarcode Error: 77", Card::LeftThePrinter},
        {"QDXGDIPrintGraphics", "Printing PrintGraphics Error: 77", Card::LeftThePrinter},
        {"QDXGDIClearGraphics", "Printing ClearGraphics Error: 77", Card::LeftThePrinter},
        {"QDXGDICloseGraphics", "Printing CloseGraphics Error: 77", Card::LeftThePrinter},
        {"QDXGDIIsPrinterReady", "Printing Successfully completed",
         Card::LeftThePrinter}, // not called
        {"QDXGDIGetSDKVer", "Printing Successfully completed", Card::LeftThePrinter},
    };
    qdxsim::Printers& printers = qdxsim::Printers::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        TempDir out;
        ScopedEnv output("QDX_SIM_OUTPUT", out.path().c_str());
        printers.Reset(); // no card left in by the case before
        ScopedEnv fault("QDX_SIM_FAIL", (std::string(c.function) + "=77").c_str());
        const Counts before = Counts::Now();
        QString status;
        {
            TMainForm form([=] { return QStringList{printer}; });
            ASSERT_TRUE(
                PrepareRequest(form, printer, Ticked::Front | Ticked::Back | Ticked::Check));
            status = Submit(form);
            EXPECT_TRUE(Exit(form));
        }
        const Counts after = Counts::Now();
        EXPECT_EQ(status, c.status);
        // Every handle handed out is closed once; a failed open hands out none to close.
        EXPECT_EQ(after.Since(before, "QDXCloseHandle"), after.Since(before, "handles handed out"));
        EXPECT_EQ(after.Since(before, "QDXGDIInitGraphics"),
                  c.function == std::string("QDXGetHandle") ? 0 : 1);
        EXPECT_EQ(after.Since(before, "QDXGDICloseGraphics"),
                  after.Since(before, "QDXGDIInitGraphics"));
        EXPECT_EQ(after.Since(before, "QDXPRNEjectCard"), 0);
        EXPECT_EQ(printers.OpenHandleCount(), 0u);
        EXPECT_EQ(printers.OpenGraphicsCount(), 0u);
        EXPECT_EQ(printers.HasCard(printer), c.card == Card::StaysInThePrinter);
        EXPECT_EQ(CardFolders(out.path() / printer).size(),
                  c.card == Card::LeftThePrinter ? 1u : 0u);
    }
}
