#!/usr/bin/env python3
"""Protected-memory documents linked by SHA-256 chains, for the chain check.

Prints one JSON object: scenario name -> list of documents in list order,
each {"id", "type" (type bit), "jpk" (first JPK line), "jws" (e-receipt JWS or
"")}. The chain values are made with hashlib:
  - a document with an RSA signature carries "JPK":"REF<ref>" (three
    characters before the id), "SHA" = SHA-256(previous SHA + own signature)
    in hexadecimal, "RSA" its signature;
  - an e-receipt is a JWS whose header holds, under the member named by
    argv[1], the Base64 of {"JPKID":"EPR<id>","JPKREF":{"JPKID":"EPR<ref>"},
    "SHA256":"<hex>"}; the document after it carries SHA-256 of the whole JWS.
"""
import base64
import hashlib
import json
import sys

MEMBER = sys.argv[1] if len(sys.argv) > 1 else "chain.example"
RECEIPT, CANCELLED_RECEIPT, INVOICE, DAILY_REPORT = 2, 4, 8, 32


def sign_of(doc_id):
    return hashlib.sha256(b"signature of %d" % doc_id).digest()


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


class Chain:
    """Documents of one type, each linked to the one before it."""

    def __init__(self):
        self.last = None  # (id, sha bytes, jws bytes or None)

    def link_sha(self, own_sign):
        if self.last is None:
            return hashlib.sha256(b"start").digest()
        _, sha, jws = self.last
        if jws is not None:
            return hashlib.sha256(jws).digest()
        return hashlib.sha256(sha + own_sign).digest()

    def rsa(self, doc_id, doc_type, ref=None, sha=None, version="v2-0", marker=True):
        sign = sign_of(doc_id)
        real_sha = self.link_sha(sign)
        if ref is None:
            ref = self.last[0] if self.last else 0
        use_sha = real_sha if sha is None else sha
        jpk = '{"JPKID":%d,"naglowek":{"wersja":"JPK_KASA_%s"}' % (doc_id, version)
        if marker:
            jpk += ',"JPK":"REF%d"' % ref
        jpk += ',"SHA":"%s","podpis":{"RSA":"%s"}}' % (use_sha.hex().upper(), sign.hex().upper())
        self.last = (doc_id, use_sha, None)
        return {"id": doc_id, "type": doc_type, "jpk": jpk, "jws": ""}

    def ereceipt(self, doc_id, ref=None):
        sign = sign_of(doc_id)
        sha = self.link_sha(sign)
        if ref is None:
            ref = self.last[0] if self.last else 0
        chain = json.dumps({"JPKID": "EPR%d" % doc_id, "JPKREF": {"JPKID": "EPR%d" % ref},
                            "SHA256": sha.hex()}, separators=(",", ":"))
        header = '{"alg":"RS256","%s":"%s"}' % (MEMBER, base64.b64encode(chain.encode()).decode())
        payload = '{"JPKID":%d,"naglowek":{"wersja":"JPK_KASA_PARAGON_v1-0"}}' % doc_id
        jws = (b64url(header.encode()) + "." + b64url(payload.encode()) + "." + b64url(sign)).encode()
        self.last = (doc_id, sha, jws)
        return {"id": doc_id, "type": RECEIPT, "jpk": payload, "jws": jws.decode()}


def intact():
    r, d = Chain(), Chain()
    return [r.rsa(1, RECEIPT), d.rsa(2, DAILY_REPORT), r.rsa(3, RECEIPT), r.rsa(4, RECEIPT),
            d.rsa(5, DAILY_REPORT), r.rsa(6, RECEIPT)]


def tampered_sha():
    r = Chain()
    return [r.rsa(1, RECEIPT), r.rsa(2, RECEIPT), r.rsa(3, RECEIPT, sha=hashlib.sha256(b"x").digest()),
            r.rsa(4, RECEIPT)]


def wrong_reference():
    r = Chain()
    return [r.rsa(1, RECEIPT), r.rsa(2, RECEIPT), r.rsa(3, RECEIPT, ref=7), r.rsa(4, RECEIPT)]


def broken_twice_counts_once():
    r = Chain()
    return [r.rsa(1, RECEIPT), r.rsa(2, RECEIPT, ref=9, sha=hashlib.sha256(b"y").digest())]


def after_ereceipt():
    r = Chain()
    return [r.rsa(1, RECEIPT), r.ereceipt(2), r.rsa(3, RECEIPT), r.rsa(4, RECEIPT)]


def after_ereceipt_tampered():
    r = Chain()
    docs = [r.rsa(1, RECEIPT), r.ereceipt(2)]
    docs.append(r.rsa(3, RECEIPT, sha=hashlib.sha256(b"z").digest()))
    return docs


def newest_v1():
    r = Chain()
    return [r.rsa(1, INVOICE), r.rsa(2, INVOICE, ref=99), r.rsa(3, INVOICE, version="v1-0")]


def newest_at_position_0():
    r, d = Chain(), Chain()
    return [r.rsa(1, CANCELLED_RECEIPT, ref=5), d.rsa(2, DAILY_REPORT), d.rsa(3, DAILY_REPORT)]


def reference_zero():
    r = Chain()
    return [r.rsa(1, RECEIPT), r.rsa(2, RECEIPT, ref=0, sha=hashlib.sha256(b"w").digest())]


def no_reference_marker():
    r = Chain()
    return [r.rsa(1, RECEIPT), r.rsa(2, RECEIPT, marker=False)]


def link_to_document_without_chain_data():
    r = Chain()
    return [r.rsa(1, RECEIPT), r.rsa(2, RECEIPT, version="v1-0"), r.rsa(3, RECEIPT, ref=42),
            r.rsa(4, RECEIPT)]


SCENARIOS = {f.__name__: f() for f in (intact, tampered_sha, wrong_reference, broken_twice_counts_once,
                                        after_ereceipt, after_ereceipt_tampered, newest_v1, newest_at_position_0,
                                        reference_zero, no_reference_marker,
                                        link_to_document_without_chain_data)}

if __name__ == "__main__":
    print(json.dumps(SCENARIOS))
