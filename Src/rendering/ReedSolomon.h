#pragma once
// Galois field GF(256) of the QR code, polynomials over it and the
// Reed-Solomon encoder that makes the error-correction codewords of a block.
// The field is built on the primitive polynomial 0x11D (x^8+x^4+x^3+x^2+1)
// with alpha = 2; the generator of n codewords has the roots alpha^0..alpha^(n-1).

#include <optional>
#include <vector>

class TGenericGF;

// A polynomial over a field: coefficients with the highest degree first and
// no leading zeros (the zero polynomial is the single coefficient 0). A value
// type; it refers to its field, which must outlive it.
class TGenericGFPoly {
public:
    // Copies the coefficients without their leading zeros.
    TGenericGFPoly(const TGenericGF* AField, const std::vector<int>& ACoefficients);

    const std::vector<int>& Coefficients() const { return FCoefficients; }
    const std::vector<int>& GetCoefficients() const { return FCoefficients; }
    const TGenericGF* Field() const { return FField; }
    int GetDegree() const { return static_cast<int>(FCoefficients.size()) - 1; }
    // Coefficient of x^Degree (0 outside the polynomial).
    int GetCoefficient(int Degree) const;
    bool IsZero() const { return FCoefficients[0] == 0; }

    // None when Other belongs to another field.
    std::optional<TGenericGFPoly> AddOrSubtract(const TGenericGFPoly& Other) const;
    std::optional<TGenericGFPoly> Multiply(const TGenericGFPoly& Other) const;
    // None for a negative degree.
    std::optional<TGenericGFPoly> MultiplyByMonomial(int Degree, int Coefficient) const;
    // Quotient and remainder; empty when Other is zero or of another field.
    std::vector<TGenericGFPoly> Divide(const TGenericGFPoly& Other) const;

    bool operator==(const TGenericGFPoly& o) const
    {
        return FField == o.FField && FCoefficients == o.FCoefficients;
    }

private:
    const TGenericGF* FField;
    std::vector<int> FCoefficients;
};

class TGenericGF {
public:
    // Primitive 285, size 256, generator base 0.
    static TGenericGF CreateQRCodeField256() { return TGenericGF(0x011D, 256, 0); }

    // The tables are built on first use.
    TGenericGF(int Primitive, int Size, int B);
    TGenericGF(const TGenericGF&) = delete;
    TGenericGF(TGenericGF&&) = default;
    TGenericGF& operator=(const TGenericGF&) = delete;

    static int AddOrSubtract(int A, int B) { return A ^ B; }
    // alpha^A for 0 <= A < Size; 0 outside that range.
    int Exp(int A) const;
    // 0 when A or B is 0.
    int Multiply(int A, int B) const;
    // 0 for 0.
    int Inverse(int A) const;
    // Logarithm of A (1..Size-1); 0 outside that range.
    int Log(int A) const;
    TGenericGFPoly GetZero() const;
    TGenericGFPoly GetOne() const;
    int GetGeneratorBase() const { return FGeneratorBase; }
    int GetSize() const { return FSize; }
    // Coefficient x^Degree; the zero polynomial for Coefficient 0; none for a
    // negative Degree.
    std::optional<TGenericGFPoly> BuildMonomial(int Degree, int Coefficient) const;

private:
    void Initialize() const;

    mutable std::vector<int> FExpTable;
    mutable std::vector<int> FLogTable;
    int FSize;
    int FPrimitive;
    int FGeneratorBase;
    mutable bool FInitialized = false;
};

class TReedSolomonEncoder {
public:
    explicit TReedSolomonEncoder(const TGenericGF& AField);

    // The generator polynomial of the given degree (cached).
    const TGenericGFPoly& BuildGenerator(int Degree);
    // Fills the last ECBytes entries of ToEncode with the error-correction
    // codewords of the entries before them. Nothing happens when ECBytes <= 0
    // or no data entries precede them.
    void Encode(std::vector<int>& ToEncode, int ECBytes);

private:
    const TGenericGF& FField;
    std::vector<TGenericGFPoly> FCachedGenerators;
};
