// GF(256) arithmetic, polynomials and the Reed-Solomon encoder of the QR code.

#include "rendering/QREncoder.h"
#include "rendering/ReedSolomon.h"

#include <gtest/gtest.h>

namespace {

TEST(GenericGF, FieldValues)
{
    const TGenericGF f = TGenericGF::CreateQRCodeField256();
    EXPECT_EQ(f.Exp(0), 1);
    EXPECT_EQ(f.Exp(8), 29);
    EXPECT_EQ(f.Exp(255), 1);
    EXPECT_EQ(f.Multiply(2, 128), 29);
    EXPECT_EQ(f.Inverse(1), 1);
    EXPECT_EQ(f.Inverse(0), 0);
    EXPECT_EQ(f.Multiply(0, 7), 0);
    EXPECT_EQ(TGenericGF::AddOrSubtract(0x53, 0xCA), 0x99);
    // Every non-zero element times its inverse is one, and the exponent table
    // runs through all 255 non-zero elements.
    std::vector<bool> seen(256, false);
    for (int a = 1; a < 256; ++a) {
        EXPECT_EQ(f.Multiply(a, f.Inverse(a)), 1) << a;
        seen[f.Exp(a - 1)] = true;
    }
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), 255);
    // Out-of-range arguments give 0 instead of reading past the tables.
    EXPECT_EQ(f.Exp(256), 0);
    EXPECT_EQ(f.Exp(-1), 0);
}

TEST(GenericGFPoly, CoefficientsAndArithmetic)
{
    const TGenericGF f = TGenericGF::CreateQRCodeField256();
    const TGenericGFPoly p(&f, {0, 0, 5});
    EXPECT_EQ(p.GetDegree(), 0);
    EXPECT_EQ(p.Coefficients(), std::vector<int>{5});
    const TGenericGFPoly z(&f, {0, 0});
    EXPECT_TRUE(z.IsZero());
    EXPECT_EQ(z.Coefficients(), std::vector<int>{0});

    const TGenericGFPoly a(&f, {1, 2, 3}); // x^2 + 2x + 3
    EXPECT_EQ(a.GetCoefficient(2), 1);
    EXPECT_EQ(a.GetCoefficient(0), 3);
    EXPECT_EQ(a.AddOrSubtract(a)->IsZero(), true);
    EXPECT_EQ(*a.AddOrSubtract(z), a);
    EXPECT_TRUE(a.Multiply(z)->IsZero());
    EXPECT_FALSE(a.MultiplyByMonomial(-1, 3).has_value());
    EXPECT_TRUE(a.MultiplyByMonomial(2, 0)->IsZero());
    EXPECT_FALSE(f.BuildMonomial(-1, 1).has_value());
    EXPECT_TRUE(f.BuildMonomial(3, 0)->IsZero());

    // (a * b + r) / b gives back a and r.
    const TGenericGFPoly b(&f, {7, 0, 9, 11});
    const TGenericGFPoly r(&f, {4, 6});
    const TGenericGFPoly n = *a.Multiply(b)->AddOrSubtract(r);
    const std::vector<TGenericGFPoly> qr = n.Divide(b);
    ASSERT_EQ(qr.size(), 2u);
    EXPECT_EQ(qr[0], a);
    EXPECT_EQ(qr[1], r);
    EXPECT_TRUE(n.Divide(z).empty());

    const TGenericGF other = TGenericGF::CreateQRCodeField256();
    const TGenericGFPoly foreign(&other, {1, 1});
    EXPECT_FALSE(a.AddOrSubtract(foreign).has_value());
    EXPECT_FALSE(a.Multiply(foreign).has_value());
    EXPECT_TRUE(a.Divide(foreign).empty());
}

TEST(ReedSolomonEncoder, Generators)
{
    const TGenericGF f = TGenericGF::CreateQRCodeField256();
    TReedSolomonEncoder rs(f);
    EXPECT_EQ(rs.BuildGenerator(0).Coefficients(), std::vector<int>{1});
    EXPECT_EQ(rs.BuildGenerator(1).Coefficients(), (std::vector<int>{1, 1}));
    EXPECT_EQ(rs.BuildGenerator(2).Coefficients(), (std::vector<int>{1, 3, 2}));
    // The standard's generator of 7 codewords, as exponents of alpha:
    // 0, 87, 229, 146, 149, 238, 102, 21.
    const std::vector<int> exps{0, 87, 229, 146, 149, 238, 102, 21};
    std::vector<int> expected;
    for (int e : exps)
        expected.push_back(f.Exp(e));
    EXPECT_EQ(rs.BuildGenerator(7).Coefficients(), expected);
}

TEST(ReedSolomonEncoder, WorkedExampleOfTheStandard)
{
    // "01234567" at version 1-M: 16 data codewords and 10 error-correction
    // codewords A5 24 D4 C1 ED 36 C7 87 2C 55.
    const std::vector<int> data{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    const std::vector<int> ec{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};

    // The data bit stream the encoder builds for that text.
    TEncoder encoder;
    TBitArray bits;
    encoder.AppendModeIndicator(qmNumeric, bits);
    encoder.AppendCharacterCount(8, 1, qmNumeric, bits);
    encoder.AppendSegmentData(QStringLiteral("01234567"), qmNumeric, bits, qrNumeric);
    encoder.PadDataBits(16, bits);
    std::vector<uint8_t> bytes(16);
    bits.ToBytes(0, bytes, 0, 16);
    EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.end()), data);
    EXPECT_FALSE(encoder.EncoderError());

    const TGenericGF f = TGenericGF::CreateQRCodeField256();
    TReedSolomonEncoder rs(f);
    std::vector<int> block = data;
    block.resize(26, 0);
    rs.Encode(block, 10);
    EXPECT_EQ(std::vector<int>(block.begin() + 16, block.end()), ec);
    EXPECT_EQ(std::vector<int>(block.begin(), block.begin() + 16), data);

    // The same through the encoder's block step.
    const std::vector<uint8_t> ecBytes = encoder.BlockECBytes(bytes, 10);
    EXPECT_EQ(std::vector<int>(ecBytes.begin(), ecBytes.end()), ec);

    // The remainder by polynomial division agrees.
    const TGenericGFPoly shifted = *TGenericGFPoly(&f, data).MultiplyByMonomial(10, 1);
    const std::vector<TGenericGFPoly> qr = shifted.Divide(rs.BuildGenerator(10));
    ASSERT_EQ(qr.size(), 2u);
    EXPECT_EQ(qr[1].Coefficients(), ec);
}

TEST(ReedSolomonEncoder, DegenerateCalls)
{
    const TGenericGF f = TGenericGF::CreateQRCodeField256();
    TReedSolomonEncoder rs(f);
    std::vector<int> a{1, 2, 3, 4};
    rs.Encode(a, 0);
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4}));
    rs.Encode(a, 4); // no data entries before the places
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4}));
    rs.Encode(a, -2);
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4}));
    // Leading zero data still yields a full-length remainder.
    std::vector<int> b{0, 0, 0, 1, 0, 0, 0};
    rs.Encode(b, 3);
    EXPECT_EQ(std::vector<int>(b.begin() + 4, b.end()),
              (std::vector<int>(rs.BuildGenerator(3).Coefficients().begin() + 1,
                                rs.BuildGenerator(3).Coefficients().end())));
}

} // namespace
