// The vendors the reader check knows, by the vendor id in a device instance path.
#include "agente/diagnostico/leitor_usb.hpp"

#include <gtest/gtest.h>

TEST(FabricanteDoDispositivo, PelaChaveEmQualquerParteECaixa) {
    struct Caso {
        const char* instancia;
        const char* fabricante;  // nullptr: none
        std::uint16_t fornecedor;
    };
    // The key is found anywhere and in either case, and four digits are read after it: "VID_11620"
    // still gives 0x1162. An unlisted vendor such as 046D, a dash instead of the underscore, and
    // an empty path give no vendor.
    const Caso casos[] = {
        {"USB\\VID_1162&PID_2200\\X", "SecuGen", 0x1162},
        {"usb\\vid_05ba&pid_000a", "DigitalPersona", 0x05BA},
        {"HID\\Vid_1491&Pid_0020", "Futronic", 0x1491},
        {"xVID_0A86", "Nitgen", 0x0A86},
        {"USB\\VID_11620&PID_1", "SecuGen", 0x1162},
        {"USB\\VID_046D&PID_C077", nullptr, 0},
        {"VID-1162", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Caso& c : casos) {
        const auto f = agente::fabricanteDoDispositivo(c.instancia);
        if (c.fabricante == nullptr) {
            EXPECT_FALSE(f.has_value()) << c.instancia;
        } else {
            // Stops here when no vendor was found, since the next lines read through the optional.
            ASSERT_TRUE(f.has_value()) << c.instancia;
            EXPECT_EQ(f->Nome, c.fabricante) << c.instancia;
            EXPECT_EQ(f->Fornecedor, c.fornecedor) << c.instancia;
        }
    }
}
