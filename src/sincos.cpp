// SPDX-License-Identifier: MIT
// DRAW, pure half: the sine and cosine of the crank step, in the 64-bit-significand format.
//
// The library's sinl and cosl reduce every argument beyond pi/4 with the reduction written for
// arguments of any size, which costs several times the sine itself. The crank step's angles all
// lie below 2 pi, so they are reduced here: x - n pi/2 with pi/2 held in three parts, exact to
// far beyond the format's 64 bits, as y0 + y1 (y0 the nearest value of the format, y1 what is
// left over). The sine or cosine of the reduced argument is then evaluated as the library
// evaluates it, so that every result is the one sinl and cosl give (tests/unit/sincos_test.cpp
// compares every argument a frame can use, bit for bit):
//   - below 19/128 by sinl or cosl of y0 itself: the library's own series, which leaves the
//     tail y1 out there;
//   - from 19/128 to pi/4 from the nearest multiple h of 1/128: sin(h + l) and cos(h + l) from
//     the sine and cosine of h, each held as a sum of two values of the format (the table
//     below), and short series in l = y1 - (h - y0), |l| <= 1/256.
// Arguments below pi/4, beyond 16 or not numbers go to sinl and cosl unchanged.
#include "torvane.h"

#include <cmath>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the reduction and the table hold values of the x87 extended format");

using EXT = long double;

namespace {

// pi/2 = P1 + P2 + P3: P1 and P2 hold 60 bits each, so that n * P1 and n * P2 are exact for
// |n| < 16; P3 the next 64.
const EXT P1 = 0xc90fdaa22168c230p-63L;
const EXT P2 = 0x9898cc51701b83a0p-124L;
const EXT P3 = -0xbb5bf6c7ddd660cep-185L;
const EXT TWO_OVER_PI = 0xa2f9836e4e441529p-64L;
const EXT QUARTER_PI = 0xc90fdaa22168c235p-64L; // pi/4 rounded up
const EXT REDUCED_MAX = 16;                     // |n| <= 10 below it
const EXT TABLE_FROM = 19.0L / 128;

// Adding and taking away 1.5 * 2^63 rounds a value below 2^62 to the nearest integer in the
// format's own rounding, without a conversion to an integer type.
const EXT ROUNDER = 0xc000000000000000p0L;

EXT NearestInteger(EXT x) {
    return (x + ROUNDER) - ROUNDER;
}

// sin(k/128) and cos(k/128), k = 19 to 101, each as hi + lo: hi the nearest value of the
// format, lo the nearest to what is left (scripts/dev/sincos-table writes these rows, one a
// line; clang-format lays them out).
struct SinCos {
    EXT sinHi, sinLo, cosHi, cosLo;
};
const SinCos TABLE[] = {
    {0x977142f255c47436p-66L, 0xbc3e8847ea1c67adp-131L, 0xfd2f5320e1b79021p-64L,
     -0xc9644ba0ce10c6abp-129L}, // 19/128
    {0x9f598962eb365a90p-66L, -0xa665264d1bc1535ep-131L, 0xfce1a053e621438bp-64L,
     0xdac18edd188b7e15p-129L}, // 20/128
    {0xa73f526e2f93d995p-66L, -0xc49aa7f1a07decb6p-131L, 0xfc8ffa01ba680741p-64L,
     0xfc0b2c561b3fbe40p-129L}, // 21/128
    {0xaf227e7d09379521p-66L, 0xef3e701d928a4a96p-131L, 0xfc3a6170f767ac73p-64L,
     0xbac7b3353a873c3bp-129L}, // 22/128
    {0xb702ee02d26a5fffp-66L, -0xcb1722e072462085p-132L, 0xfbe0d7f7fef11e71p-64L,
     -0xab788ea81612b750p-129L}, // 23/128
    {0xbee0817dd795a8adp-66L, 0xb50e23c97c2b12c4p-131L, 0xfb835efcf670dd2dp-64L,
     -0xc80c36dcb408af61p-131L}, // 24/128
    {0xc6bb1977d54a1dbep-66L, 0xbb3a688d59c4c91cp-134L, 0xfb21f7f5c156696bp-64L,
     0xac1fe28ac5fd7667p-136L}, // 25/128
    {0xce9296867618919cp-66L, 0x87b016226fa7d28ap-131L, 0xfabca467fb3cb8f2p-64L,
     -0xbe583f89c5731487p-130L}, // 26/128
    {0xd666d94bd03b2667p-66L, 0xf895052642b0ef0bp-131L, 0xfa5365e8f1d3ca28p-64L,
     -0x83c494512a3364d0p-129L}, // 27/128
    {0xde37c276e30ccb38p-66L, 0xd2b53d865582e452p-132L, 0xf9e63e1d9e8b6f6fp-64L,
     0xb8a5aeb96d7b6704p-130L}, // 28/128
    {0xe60532c4144d14f3p-66L, -0xd09bc87c6b2b990ap-133L, 0xf9752eba9fff6b99p-64L,
     -0xf7a82a4a9f56ad9ap-129L}, // 29/128
    {0xedcf0afdad2e7d9ap-66L, 0xef9499c81f0d9651p-132L, 0xf90039843324f9b9p-64L,
     0x8082d833096d97dap-129L}, // 30/128
    {0xf5952bfc572d15e8p-66L, 0xfca854698aba3304p-132L, 0xf887604e2c39dbb2p-64L,
     0xe4ec5825059a78a0p-132L}, // 31/128
    {0xfd5776a798abb5d4p-66L, 0x9debdc7351e8b1afp-131L, 0xf80aa4fbef750ba8p-64L,
     -0xf859868d40d60eb8p-129L}, // 32/128
    {0x828ae5fb28aadcc9p-65L, -0xc29dfd8ec7722b84p-132L, 0xf78a098069792dabp-64L,
     -0x86c237b4dc9074b3p-129L}, // 33/128
    {0x866806779b21acc1p-65L, -0xc28324f8ad1eeeb9p-130L, 0xf7058fde0788dfc8p-64L,
     0xb71fd10f13c9e84ap-133L}, // 34/128
    {0x8a430d54a6ef5641p-65L, 0xefc9493d4b8e81aap-130L, 0xf67d3a26af7d07aap-64L,
     0x97ada855f1800d00p-129L}, // 35/128
    {0x8e1beb2635c3b28cp-65L, 0xedfc1b9fe8ffc637p-133L, 0xf5f10a7bb77d3dfap-64L,
     0xc1da8b5784278328p-132L}, // 36/128
    {0x91f29088d579ad62p-65L, -0x80334eff185e4d91p-132L, 0xf561030ddd7a7896p-64L,
     0xea9f4a32c6521555p-132L}, // 37/128
    {0x95c6ee21f5a4f915p-65L, 0xa7133e5b00d466e7p-130L, 0xf4cd261d3e6c15bbp-64L,
     0xda721d618c34ab00p-130L}, // 38/128
    {0x9998f4a024fc3bc2p-65L, -0xd252fcf3f4e6b821p-130L, 0xf43575f94d4f6b27p-64L,
     0xbd7eddac534a992bp-130L}, // 39/128
    {0x9d6894bb4e9ec004p-65L, 0xf554121e0e69c511p-133L, 0xf399f500c9e9fd38p-64L,
     -0xa2cd51b384a8ef12p-129L}, // 40/128
    {0xa135bf34f734b41fp-65L, -0xe3ab82e2cfaf335fp-131L, 0xf2faa5a1b74e82fdp-64L,
     0xc3f40bf22ee701d2p-129L}, // 41/128
    {0xa50064d879e90304p-65L, 0xee9aec23ab20b082p-130L, 0xf2578a595224dd2ep-64L,
     0xd7f45d65f3398ceap-129L}, // 42/128
    {0xa8c8767b453bd367p-65L, -0xa3aa8443c3334130p-130L, 0xf1b0a5b406b526d9p-64L,
     -0xf275402a46e5e467p-129L}, // 43/128
    {0xac8de4fd17acb97cp-65L, 0xe97587fc195c8a44p-130L, 0xf105fa4d66b607a6p-64L,
     0xfa89c084e4a40887p-129L}, // 44/128
    {0xb050a1483c3ba8d9p-65L, -0x9fd15dbb32444032p-136L, 0xf0578ad01ede7080p-64L,
     -0xb8c7ec4728cf6a02p-129L}, // 45/128
    {0xb4109c51c6bfb44fp-65L, -0x9202444aace28b31p-132L, 0xefa559f5ec3aec3ap-64L,
     0x9d6066324f145a84p-129L}, // 46/128
    {0xb7cdc719d012aa85p-65L, 0xf053ba76834d9210p-130L, 0xeeef6a879146af0cp-64L,
     -0xc8d42ba2bea7e584p-133L}, // 47/128
    {0xbb8812abb2109e91p-65L, 0xa519d68926379761p-130L, 0xee35bf5ccac89053p-64L,
     -0xc9b889232cb16e07p-130L}, // 48/128
    {0xbf3f701e436a6c94p-65L, -0xef36afd6bc774eb4p-130L, 0xed785b5c44741b45p-64L,
     -0xd8752868c598ebd6p-129L}, // 49/128
    {0xc2f3d094134a4b15p-65L, -0xfc592814c7f06b68p-130L, 0xecb7417b8d4ee3ffp-64L,
     -0xf21516fe3156dc38p-130L}, // 50/128
    {0xc6a5253ba4c97a89p-65L, 0x80ba9d98c9762aa3p-130L, 0xebf274bf0bda4f62p-64L,
     0x88fcad4126c4cf32p-129L}, // 51/128
    {0xca535f4faa36252cp-65L, 0xc7b065f02a102847p-130L, 0xeb29f839f201fd14p-64L,
     -0x8d90d2fb0dd2b0e2p-129L}, // 52/128
    {0xcdfe701740288214p-65L, -0xe32e6fa7ae02d015p-131L, 0xea5dcf0e30cf03e7p-64L,
     -0xd1221e9c27b35d41p-129L}, // 53/128
    {0xd1a648e628664f2ep-65L, 0xef1c4af313337712p-130L, 0xe98dfc6c6be031e6p-64L,
     0xdd3089cbdd18a75bp-132L}, // 54/128
    {0xd54adb1d0493b69dp-65L, 0xd829d87f8fe79567p-130L, 0xe8ba8393eca7821bp-64L,
     -0xb5384f96dc93dfddp-129L}, // 55/128
    {0xd8ec182990b0b4a4p-65L, -0x90b2e67d464eb54ep-130L, 0xe7e367d2956cfb17p-64L,
     -0x92abdc357cc65ff5p-129L}, // 56/128
    {0xdc89f186dd621439p-65L, -0xad2f6c3ff0b2b846p-132L, 0xe708ac84d4172a3ep-64L,
     0x9cdd98884d0a7850p-130L}, // 57/128
    {0xe02458bd8a05191ap-65L, -0xcc540b02cbf333c8p-136L, 0xe62a551594b970a7p-64L,
     0xe162ba83a981c908p-129L}, // 58/128
    {0xe3bb3f63fe8cef0ap-65L, 0xeb2e5c2a7d9ca71cp-130L, 0xe54864fe33e8575dp-64L,
     -0xa81485e3461c9cafp-129L}, // 59/128
    {0xe74e971ea528f6d0p-65L, 0xdd7b494759fd810cp-131L, 0xe462dfc670d421abp-64L,
     0xf468564048a3c51bp-130L}, // 60/128
    {0xeade51a023b30a51p-65L, 0x9129d7f0a71de6f6p-130L, 0xe379c9045f29d518p-64L,
     -0xedfdd56da0f7ea13p-130L}, // 61/128
    {0xee6a60a994e4d21bp-65L, -0xce47a38099865318p-130L, 0xe28d245c58baef72p-64L,
     0x89788caaf000f10ep-130L}, // 62/128
    {0xf1f2b60ac153477bp-65L, -0x9042133f11e39cf7p-131L, 0xe19cf580eeec046bp-64L,
     -0xbd7ba0b16ff02621p-129L}, // 63/128
    {0xf57743a2582f7f44p-65L, -0x9b43c9b027c8499ap-130L, 0xe0a94032dbea7ceep-64L,
     -0x8444c4ba0a0a4cf5p-129L}, // 64/128
    {0xf8f7fb5e27cbda2ep-65L, 0x84be29d496fec44fp-130L, 0xdfb20840f3a9b36fp-64L,
     0xf5c58a2a6851216cp-129L}, // 65/128
    {0xfc74cf3b55e4b8cfp-65L, -0xd5ea1a5feb97b4dfp-131L, 0xdeb7518814a7a932p-64L,
     -0x8866ee7dec657c76p-129L}, // 66/128
    {0xffedb14697abd1f5p-65L, -0xacda2df492ba9884p-130L, 0xddb91ff318799173p-64L,
     -0x85b75a5eb8eec15dp-129L}, // 67/128
    {0x81b149ce34caa5a5p-64L, -0xcd78397b01594aacp-131L, 0xdcb7777ac4207051p-64L,
     0xd1e63c7d6f019d39p-129L}, // 68/128
    {0x8369b434a372da7fp-64L, -0x946eb1c039263c3fp-129L, 0xdbb25c25b8260c15p-64L,
     -0x91843671366e48f4p-132L}, // 69/128
    {0x852010f4f0800521p-64L, 0xde2f6375851d4f42p-130L, 0xdaa9d20860827064p-64L,
     -0x86b8fd85ea859b34p-134L}, // 70/128
    {0x86d45935ab396cb5p-64L, -0xdef0bee908d58655p-131L, 0xd99ddd44e44a43d5p-64L,
     -0xad717049ab7efbe4p-130L}, // 71/128
    {0x88868625b4e1dbb2p-64L, 0xc4cc404cc08949c8p-130L, 0xd88e820b1526311ep-64L,
     -0xaa78410fcf9596b2p-130L}, // 72/128
    {0x8a3690fc5bfc11c0p-64L, -0xd5943b18caf5da17p-129L, 0xd77bc4985e93a608p-64L,
     -0xd89e5d1be510e510p-130L}, // 73/128
    {0x8be472f9776d809bp-64L, -0xd477e8edbc29c299p-132L, 0xd665a937b4ef2b1fp-64L,
     0xdaa375adb3114883p-129L}, // 74/128
    {0x8d902565817ee784p-64L, -0xc863865daff3fdcdp-129L, 0xd54c3441844897fdp-64L,
     -0xe0f581f3541c8b2dp-129L}, // 75/128
    {0x8f39a191b2ba6123p-64L, -0xb80b617c54b80058p-129L, 0xd42f6a1b9f0168cep-64L,
     -0xfce3d09c3726cfb2p-132L}, // 76/128
    {0x90e0e0d81ca67879p-64L, 0xd992591d518502b8p-129L, 0xd30f4f392c357ab0p-64L,
     0xcc38bf514fb364ccp-129L}, // 77/128
    {0x9285dc9bc45dd9eap-64L, 0xf40915ef33967106p-130L, 0xd1ebe81a95ee752ep-64L,
     0x9144d79a65add246p-129L}, // 78/128
    {0x94288e48bd0335fcp-64L, 0x838997a524092f52p-129L, 0xd0c5394d77222819p-64L,
     0xbc4ae6d806ae8e10p-129L}, // 79/128
    {0x95c8ef544210ec0cp-64L, -0xdc76c85aabec2f5dp-129L, 0xcf9b476c897c25c6p-64L,
     -0x80315e45819ee2a1p-129L}, // 80/128
    {0x9766f93cd18413a7p-64L, -0xaa07c607207aea89p-129L, 0xce6e171f92f2e27fp-64L,
     0xc8894c9fb110376cp-130L}, // 81/128
    {0x9902a58a45e27bedp-64L, 0xd0825684d6cebdaap-129L, 0xcd3dad1b5328a2e4p-64L,
     0xb3f327e9ea211034p-129L}, // 82/128
    {0x9a9bedcdf01b38dap-64L, -0xd81850fbf0fc43aep-129L, 0xcc0a0e21709883a4p-64L,
     -0xff6ee1ee5f811c43p-136L}, // 83/128
    {0x9c32cba2b14156efp-64L, 0xa4ad89f0af32394dp-133L, 0xcad33f00658fe5e8p-64L,
     0x812ef03ce99a839bp-130L}, // 84/128
    {0x9dc738ad14204e69p-64L, -0xca74fa5e0f4fb34ep-129L, 0xc99944936cf48c89p-64L,
     0x8ffc9ff3259eedbdp-131L}, // 85/128
    {0x9f592e9b66a9cf90p-64L, 0xd478f54782033309p-129L, 0xc85c23c26ed7b6f0p-64L,
     0xa77aa3623c94b411p-131L}, // 86/128
    {0xa0e8a725d33c828cp-64L, 0x8fd287ecf4d0afffp-131L, 0xc71be181ecd6875dp-64L,
     -0xe92d4f52fe19aefcp-131L}, // 87/128
    {0xa2759c0e79c35582p-64L, 0xa4f8656abea80b83p-129L, 0xc5d882d2ee48030cp-64L,
     0xf80fa51d303c6901p-129L}, // 88/128
    {0xa400072188acf49dp-64L, -0xa53a31f687f1f2e4p-130L, 0xc4920cc2ec38fb89p-64L,
     0xd9c413ed844427e3p-131L}, // 89/128
    {0xa587e23555bb0808p-64L, 0xda05738cc59ba526p-129L, 0xc348846bbd363134p-64L,
     -0xe003a802c45d8fccp-129L}, // 90/128
    {0xa70d272a76a8d4b7p-64L, -0x97c4dbe3b5122dd2p-130L, 0xc1fbeef380e4ffddp-64L,
     0xb4c27d90e45ec880p-129L}, // 91/128
    {0xa88fcfebd9a8dd48p-64L, -0xe861c48830ede337p-131L, 0xc0ac518c8b6ae711p-64L,
     -0x8b90b8228de69d4ap-129L}, // 92/128
    {0xaa0fd66eddb92123p-64L, 0xb0a14834e446e281p-130L, 0xbf59b17550a44068p-64L,
     0xeb2d252cacf9e7c7p-129L}, // 93/128
    {0xab8d34b36acd9872p-64L, 0x8769a1f632ebf1d7p-131L, 0xbe0413f84f2a771cp-64L,
     0xc2928d51197e9b44p-129L}, // 94/128
    {0xad07e4c409d08c50p-64L, -0xb8adf5089ea7b68fp-129L, 0xbcab7e6bfb2a14aap-64L,
     -0x9dba7516b912826dp-129L}, // 95/128
    {0xae7fe0b5fc786b2ep-64L, -0xd323c52a1d7eb6efp-129L, 0xbb4ff632a908f73fp-64L,
     -0xfab9f18d1899b12cp-130L}, // 96/128
    {0xaff522a954f2ba17p-64L, -0x988408efa4730286p-130L, 0xb9f180ba77dd0751p-64L,
     0xc51c26b52a105320p-129L}, // 97/128
    {0xb167a4c90d63c424p-64L, 0x99ea9276f98477a8p-129L, 0xb890237d3bb3c285p-64L,
     -0x93d6bf58dfd280bep-129L}, // 98/128
    {0xb2d7614b1f3aaa25p-64L, -0x834a477d62078d70p-130L, 0xb72be40067aaf2c0p-64L,
     0xa1b7b6f42987afaap-129L}, // 99/128
    {0xb44452709a597529p-64L, 0xb226eca8694b3a22p-133L, 0xb5c4c7d4f7dae916p-64L,
     -0xa70f266169cb6ce6p-129L}, // 100/128
    {0xb5ae7285bc10cf51p-64L, 0xaea708fd1f16f462p-129L, 0xb45ad4975b1294cbp-64L,
     -0x8d6cc2fc4dc37566p-130L}, // 101/128
};
constexpr int TABLE_FIRST = 19;
static_assert(sizeof TABLE / sizeof TABLE[0] == 101 - TABLE_FIRST + 1);

// x = n pi/2 + y0 + y1 for |x| < REDUCED_MAX; returns n.
int Reduce(EXT x, EXT* y0, EXT* y1) {
    EXT n = NearestInteger(x * TWO_OVER_PI);
    EXT t = x - n * P1; // exact: x and n * P1 lie within a factor of 2 of each other
    EXT w = n * P2;     // exact
    EXT r = t - w;
    EXT v = r - t; // r + e = t - w exactly (the sum's error, without a test of magnitudes)
    EXT e = (t - (r - v)) - (w + v);
    EXT lo = e - n * P3;
    *y0 = r + lo;
    *y1 = lo - (*y0 - r);
    return int(double(n));
}

// The series of sin(l) and cos(l) - 1 for |l| <= 1/256 + 2^-64: the first terms left out are
// below 2^-80 of the result.
const EXT S3 = -1.0L / 6, S5 = 1.0L / 120, S7 = -1.0L / 5040;
const EXT C2 = -0.5L, C4 = 1.0L / 24, C6 = -1.0L / 720, C8 = 1.0L / 40320;

// sin(y0 + y1) (cosine false) or cos(y0 + y1) for 19/128 <= |y0| <= pi/4 + 2^-62.
EXT FromTable(EXT y0, EXT y1, bool cosine) {
    bool negative = y0 < 0;
    EXT ax = negative ? -y0 : y0;
    EXT tail = negative ? -y1 : y1;
    EXT k = NearestInteger(ax * 128); // 19 to 101
    const SinCos& e = TABLE[int(double(k)) - TABLE_FIRST];
    EXT l = tail - (k * (1.0L / 128) - ax); // h - ax is exact
    EXT z = l * l;
    EXT sinL = l * (1 + z * (S3 + z * (S5 + z * S7)));
    EXT cosLm1 = z * (C2 + z * (C4 + z * (C6 + z * C8)));
    if (cosine)
        return e.cosHi + (e.cosLo - (e.sinHi * sinL - e.cosHi * cosLm1));
    EXT s = e.sinHi + (e.sinLo + e.sinHi * cosLm1 + e.cosHi * sinL);
    return negative ? -s : s;
}

// sin(x + quarter * pi/2) for the reduced x = y0 + y1.
EXT SinOfReduced(EXT y0, EXT y1, int quarter) {
    bool cosine = quarter & 1;
    EXT v;
    if ((y0 < 0 ? -y0 : y0) < TABLE_FROM)
        v = cosine ? cosl(y0) : sinl(y0);
    else
        v = FromTable(y0, y1, cosine);
    return quarter & 2 ? -v : v;
}

bool Reducible(EXT x) {
    EXT ax = x < 0 ? -x : x;
    return ax >= QUARTER_PI && ax < REDUCED_MAX; // false for NaN
}

} // namespace

long double SinExtended(long double x) {
    if (!Reducible(x))
        return sinl(x);
    EXT y0, y1;
    int n = Reduce(x, &y0, &y1);
    return SinOfReduced(y0, y1, n & 3);
}

long double CosExtended(long double x) {
    if (!Reducible(x))
        return cosl(x);
    EXT y0, y1;
    int n = Reduce(x, &y0, &y1);
    return SinOfReduced(y0, y1, (n + 1) & 3);
}
