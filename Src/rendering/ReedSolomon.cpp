/*
 * Builds the exponent and logarithm tables of a finite field on first use and does all field
 * arithmetic through them. Polynomials keep their coefficients highest degree first and add,
 * multiply and divide with the field's operations. The encoder keeps generator polynomials of
 * growing degree in a cache and finds the check codewords of a block by synthetic division against
 * one of them.
 */
#include "rendering/ReedSolomon.h"

#include <algorithm>

// ---- TGenericGF --------------------------------------------------------------

TGenericGF::TGenericGF(int Primitive, int Size, int B)
    : FSize(Size), FPrimitive(Primitive), FGeneratorBase(B)
{
}

// The tables are mutable and filled once behind FInitialized, so every const method calls this
// before reading them.
void TGenericGF::Initialize() const
{
    if (FInitialized)
        return;
    FExpTable.assign(FSize, 0);
    FLogTable.assign(FSize, 0);
    // Powers of 2 are made by doubling. Once a value reaches FSize it is reduced by XOR with the
    // primitive and masked. With size 256 and primitive 0x11D, 128 doubles to 256, and 256 ^ 0x11D
    // = 29.
    int x = 1;
    for (int i = 0; i < FSize; ++i) {
        FExpTable[i] = x;
        x *= 2;
        if (x >= FSize)
            x = (x ^ FPrimitive) & (FSize - 1);
    }
    // The loop stops before the last exponent, so Log(1) stays 0 when the sequence wraps back to
    // 1.
    for (int i = 0; i < FSize - 1; ++i)
        FLogTable[FExpTable[i]] = i;
    FInitialized = true;
}

int TGenericGF::Exp(int A) const
{
    Initialize();
    if (A < 0 || A >= FSize)
        return 0;
    return FExpTable[A];
}

int TGenericGF::Log(int A) const
{
    Initialize();
    if (A <= 0 || A >= FSize)
        return 0;
    return FLogTable[A];
}

int TGenericGF::Multiply(int A, int B) const
{
    Initialize();
    if (A == 0 || B == 0)
        return 0;
    if (A < 0 || A >= FSize || B < 0 || B >= FSize)
        return 0;
    // Logs add modulo FSize - 1. For example, 2 * 2 gives log 1 + 1 = 2, which is Exp(2) = 4.
    return FExpTable[(FLogTable[A] + FLogTable[B]) % (FSize - 1)];
}

int TGenericGF::Inverse(int A) const
{
    Initialize();
    if (A <= 0 || A >= FSize)
        return 0;
    return FExpTable[FSize - 1 - FLogTable[A]];
}

TGenericGFPoly TGenericGF::GetZero() const
{
    Initialize();
    return TGenericGFPoly(this, {0});
}

TGenericGFPoly TGenericGF::GetOne() const
{
    Initialize();
    return TGenericGFPoly(this, {1});
}

std::optional<TGenericGFPoly> TGenericGF::BuildMonomial(int Degree, int Coefficient) const
{
    Initialize();
    if (Degree < 0)
        return std::nullopt;
    if (Coefficient == 0)
        return GetZero();
    // The coefficient goes in front because index 0 holds the highest degree. The Degree zeros
    // after it are the lower terms.
    std::vector<int> c(Degree + 1, 0);
    c[0] = Coefficient;
    return TGenericGFPoly(this, c);
}

// ---- TGenericGFPoly ----------------------------------------------------------

TGenericGFPoly::TGenericGFPoly(const TGenericGF* AField, const std::vector<int>& ACoefficients)
    : FField(AField)
{
    // Leading zeros are dropped so that the degree is the size minus one. An all-zero input
    // becomes {0}, which IsZero recognises by its first entry.
    auto first = std::find_if(ACoefficients.begin(), ACoefficients.end(), [](int c) { return c != 0; });
    if (first == ACoefficients.end())
        FCoefficients = {0};
    else
        FCoefficients.assign(first, ACoefficients.end());
}

int TGenericGFPoly::GetCoefficient(int Degree) const
{
    // Coefficients are stored from the highest degree down. In a degree-3 polynomial,
    // GetCoefficient(1) reads index 2.
    const int i = GetDegree() - Degree;
    if (i < 0 || i >= static_cast<int>(FCoefficients.size()))
        return 0;
    return FCoefficients[i];
}

std::optional<TGenericGFPoly> TGenericGFPoly::AddOrSubtract(const TGenericGFPoly& Other) const
{
    if (Other.FField != FField)
        return std::nullopt;
    if (IsZero())
        return Other;
    if (Other.IsZero())
        return *this;
    // The shorter vector lines up with the low end of the longer one. With sizes 5 and 3, diff is
    // 2 and small[0] is added to large[2].
    const std::vector<int>* small = &FCoefficients;
    const std::vector<int>* large = &Other.FCoefficients;
    if (small->size() > large->size())
        std::swap(small, large);
    std::vector<int> sum(*large);
    const size_t diff = large->size() - small->size();
    for (size_t i = 0; i < small->size(); ++i)
        sum[diff + i] = TGenericGF::AddOrSubtract((*small)[i], (*large)[diff + i]);
    return TGenericGFPoly(FField, sum);
}

std::optional<TGenericGFPoly> TGenericGFPoly::Multiply(const TGenericGFPoly& Other) const
{
    if (Other.FField != FField)
        return std::nullopt;
    if (IsZero() || Other.IsZero())
        return FField->GetZero();
    const auto& a = FCoefficients;
    const auto& b = Other.FCoefficients;
    // Each term of the product is the XOR of all pairwise products that share the same i + j,
    // since field addition is XOR.
    std::vector<int> product(a.size() + b.size() - 1, 0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            product[i + j] ^= FField->Multiply(a[i], b[j]);
    return TGenericGFPoly(FField, product);
}

std::optional<TGenericGFPoly> TGenericGFPoly::MultiplyByMonomial(int Degree, int Coefficient) const
{
    if (Degree < 0)
        return std::nullopt;
    if (Coefficient == 0)
        return FField->GetZero();
    // Shifting by Degree appends that many zero coefficients at the low end.
    std::vector<int> product(FCoefficients.size() + Degree, 0);
    for (size_t i = 0; i < FCoefficients.size(); ++i)
        product[i] = FField->Multiply(FCoefficients[i], Coefficient);
    return TGenericGFPoly(FField, product);
}

std::vector<TGenericGFPoly> TGenericGFPoly::Divide(const TGenericGFPoly& Other) const
{
    if (Other.FField != FField || Other.IsZero())
        return {};
    TGenericGFPoly quotient = FField->GetZero();
    TGenericGFPoly remainder = *this;
    // Each step divides by the divisor's leading coefficient by multiplying with its inverse.
    const int inverse = FField->Inverse(Other.GetCoefficient(Other.GetDegree()));
    // Every pass cancels the remainder's leading term. The loop ends once the remainder's degree
    // is below the divisor's or the remainder is zero.
    while (remainder.GetDegree() >= Other.GetDegree() && !remainder.IsZero()) {
        const int k = remainder.GetDegree() - Other.GetDegree();
        const int s = FField->Multiply(remainder.GetCoefficient(remainder.GetDegree()), inverse);
        // The optionals hold values here because both operands share FField and k is not negative.
        quotient = *quotient.AddOrSubtract(*FField->BuildMonomial(k, s));
        remainder = *remainder.AddOrSubtract(*Other.MultiplyByMonomial(k, s));
    }
    return {quotient, remainder};
}

// ---- TReedSolomonEncoder -----------------------------------------------------

TReedSolomonEncoder::TReedSolomonEncoder(const TGenericGF& AField) : FField(AField)
{
    // The index in the cache equals the degree, so entry 0 is the constant 1.
    FCachedGenerators.push_back(FField.GetOne());
}

const TGenericGFPoly& TReedSolomonEncoder::BuildGenerator(int Degree)
{
    Degree = std::max(Degree, 0);
    // Each new entry multiplies the last one by (x + alpha^(d + base)). With base 0, degree 2
    // gives (x + 1)(x + 2).
    while (static_cast<int>(FCachedGenerators.size()) <= Degree) {
        const TGenericGFPoly& last = FCachedGenerators.back();
        const int d = last.GetDegree();
        const TGenericGFPoly factor(&FField, {1, FField.Exp(d + FField.GetGeneratorBase())});
        FCachedGenerators.push_back(*last.Multiply(factor));
    }
    // This returns a reference into the vector, which a later push_back can move, so callers must
    // not keep it across another BuildGenerator call.
    return FCachedGenerators[Degree];
}

void TReedSolomonEncoder::Encode(std::vector<int>& ToEncode, int ECBytes)
{
    if (ECBytes <= 0)
        return;
    // ToEncode holds the data bytes followed by ECBytes slots that are about to be overwritten.
    const int dataBytes = static_cast<int>(ToEncode.size()) - ECBytes;
    if (dataBytes <= 0)
        return;
    const std::vector<int>& g = BuildGenerator(ECBytes).Coefficients(); // monic, ECBytes + 1 entries
    // The remainder of data(x) * x^ECBytes divided by g(x), worked out by
    // synthetic division in place (the same result as the polynomial division,
    // without a polynomial per step).
    std::vector<int> rem(ECBytes, 0);
    for (int i = 0; i < dataBytes; ++i) {
        // The next data byte combines with the leading remainder term. The remainder then shifts
        // left by one, and g's terms after its leading 1 are added scaled by that factor.
        const int factor = ToEncode[i] ^ rem[0];
        std::copy(rem.begin() + 1, rem.end(), rem.begin());
        rem[ECBytes - 1] = 0;
        if (factor != 0)
            for (int j = 0; j < ECBytes; ++j)
                rem[j] ^= FField.Multiply(g[j + 1], factor);
    }
    // The remainder fills the trailing slots, so data plus check bytes form the codeword.
    std::copy(rem.begin(), rem.end(), ToEncode.begin() + dataBytes);
}
