// Random programs over the domain {1,2,3}, grounded under every body
// ordering with semi-naive and naive evaluation. All six ground programs must
// be equal up to rule order, and for programs without disjunction the answer
// sets of the residual program (with the atoms derived true) must be those
// of a brute-force grounding of the whole Herbrand base, both found by
// enumerating candidate models and checking each against its reduct.
#include "grounding_fixture.hpp"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// fullGrounding() decodes its counter with the literals 3 and 9, so this value cannot change
// alone.
constexpr int DOMAIN_SIZE = 3;

// Random programs: EDB predicates dom/1 (every constant) and e/2; IDB
// predicates a/1, b/2, c/1 and d/0. Variables are X, Y, Z.
struct R_ATOM {
    std::string predicate;
    std::vector<int> arguments; // 1..3 a constant, -1..-3 the variables X, Y, Z
};
// Takes one of three forms: a positive atom, a negated atom, or a comparison. In a comparison the
// predicate is empty and the two operands sit in atom.arguments, so loops over arguments see its
// variables too.
struct R_LITERAL {
    R_ATOM atom;
    bool negative = false;
    std::string comparison; // "<" or "!=" for a built-in over atom.arguments
};
struct R_RULE {
    std::vector<R_ATOM> head; // empty: a constraint
    std::vector<R_LITERAL> body;
};
struct R_PROGRAM {
    std::vector<std::pair<int, int>> edges; // e/2 facts
    std::vector<R_RULE> rules;
};

// Being a map, it iterates in name order, which fixes the predicate that idbAtom() gets for a
// given draw. An added entry changes the programs of existing seeds.
const std::map<std::string, int> IDB_ARITY = {{"a", 1}, {"b", 2}, {"c", 1}, {"d", 0}};

// A variable indexes the string by -argument - 1, so -2 gives index 1, "Y". Zero is not a valid
// argument.
std::string term(int argument) {
    return argument > 0 ? std::to_string(argument) : std::string(1, "XYZ"[-argument - 1]);
}

// An atom without arguments prints bare, as "d". The result also serves as the atom's identity in
// G_RULE, so its format, as in "b(1,2)", must match what ATOM::print writes, or the two sets of
// answer sets could not be compared.
std::string atomText(const R_ATOM& atom) {
    std::string out = atom.predicate;
    for (size_t i = 0; i < atom.arguments.size(); ++i)
        out += (i == 0 ? "(" : ",") + term(atom.arguments[i]);
    return atom.arguments.empty() ? out : out + ")";
}

std::string programText(const R_PROGRAM& p) {
    std::string out;
    for (int c = 1; c <= DOMAIN_SIZE; ++c)
        out += "dom(" + std::to_string(c) + "). ";
    for (auto [x, y] : p.edges)
        out += "e(" + std::to_string(x) + "," + std::to_string(y) + "). ";
    // A constraint has no head and prints as " :- body.". The body is never empty here, since
    // rule() puts at least one literal in it.
    for (const R_RULE& rule : p.rules) {
        for (size_t i = 0; i < rule.head.size(); ++i)
            out += (i ? " v " : "") + atomText(rule.head[i]);
        out += " :- ";
        for (size_t i = 0; i < rule.body.size(); ++i) {
            const R_LITERAL& literal = rule.body[i];
            out += i ? ", " : "";
            if (!literal.comparison.empty()) {
                out += term(literal.atom.arguments[0]) + " " + literal.comparison + " " +
                       term(literal.atom.arguments[1]);
            } else {
                out += (literal.negative ? "not " : "") + atomText(literal.atom);
            }
        }
        out += ". ";
    }
    return out;
}

// Draws a whole program from one seed. Each choice consumes the next number of the same engine, so
// adding, removing or moving a draw changes everything generated after it.
class GENERATOR {
  public:
    explicit GENERATOR(unsigned seed) : random_(seed) {}

    R_PROGRAM program(bool disjunctive) {
        R_PROGRAM p;
        for (int x = 1; x <= DOMAIN_SIZE; ++x) {
            for (int y = 1; y <= DOMAIN_SIZE; ++y) {
                // Each of the nine pairs, self-loops included, becomes an edge with probability
                // 1/3, which gives three edges on average.
                if (pick(3) == 0) p.edges.emplace_back(x, y);
            }
        }
        // Gives 4 to 10 rules. About one in six is a constraint, and in disjunctive programs one
        // in three draws a second head atom.
        const int rules = 4 + pick(7);
        for (int r = 0; r < rules; ++r)
            p.rules.push_back(rule(disjunctive && pick(3) == 0, pick(6) == 0));
        return p;
    }

  private:
    // Uniform over 0 to n - 1, so n must be positive. The standard leaves the algorithm of the
    // distribution open, so a seed may give another program under another standard library.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // One argument in three is a constant from 1 to 3; the rest are variables from -1 to -3.
    int argument() { return pick(3) == 0 ? 1 + pick(DOMAIN_SIZE) : -1 - pick(3); }

    R_ATOM atom(const std::string& predicate, int arity) {
        R_ATOM a{predicate, {}};
        for (int i = 0; i < arity; ++i)
            a.arguments.push_back(argument());
        return a;
    }
    R_ATOM idbAtom() {
        auto it = IDB_ARITY.begin();
        std::advance(it, pick(static_cast<int>(IDB_ARITY.size())));
        return atom(it->first, it->second);
    }

    R_RULE rule(bool disjunctive, bool constraint) {
        R_RULE r;
        // A constraint wins over disjunctive: its head stays empty whatever the other flag says.
        if (!constraint) {
            r.head.push_back(idbAtom());
            if (disjunctive) r.head.push_back(idbAtom());
        }
        const int literals = 1 + pick(4);
        for (int i = 0; i < literals; ++i) {
            R_LITERAL literal;
            // Of six equally likely draws, one gives an edge atom, one a comparison, one a negated
            // IDB atom and the remaining three a positive IDB atom.
            switch (pick(6)) {
            case 0:
                literal.atom = atom("e", 2);
                break;
            case 1:
                literal.comparison = pick(2) ? "<" : "!=";
                literal.atom = atom("", 2);
                break;
            case 2:
                literal.atom = idbAtom();
                literal.negative = true;
                break;
            default:
                literal.atom = idbAtom();
            }
            r.body.push_back(literal);
        }
        // Safety: every variable gets a positive ordinary literal; dom/1
        // binds those that have none.
        std::set<int> bound, used;
        for (const R_LITERAL& literal : r.body) {
            for (int a : literal.atom.arguments) {
                if (a >= 0) continue;
                used.insert(a);
                // Only a positive ordinary literal binds: a negated atom or a comparison merely
                // tests values that other literals supply.
                if (!literal.negative && literal.comparison.empty()) bound.insert(a);
            }
        }
        for (const R_ATOM& head : r.head) {
            for (int a : head.arguments) {
                if (a < 0) used.insert(a);
            }
        }
        // For a(X) :- not c(Y), X < Y nothing is bound, so dom(Y) and dom(X) are appended, in the
        // ascending order of -2 and -1. The partition below then yields not c(Y), dom(Y), dom(X),
        // X < Y.
        for (int v : used) {
            if (!bound.count(v)) r.body.push_back({R_ATOM{"dom", {v}}, false, ""});
        }
        // Comparisons last, where the written order (-OGo0) can evaluate them.
        std::stable_partition(r.body.begin(), r.body.end(),
                              [](const R_LITERAL& literal) { return literal.comparison.empty(); });
        return r;
    }

    std::mt19937 random_;
};

// A ground rule over atom texts; no head: a constraint.
struct G_RULE {
    std::vector<std::string> head, positive, negative;
};

// Answer sets of a ground program whose atoms outside `facts` are among
// `candidates`: every candidate set is checked against its reduct.
// Disjunctive heads are not handled (the least model of the reduct decides).
std::set<std::set<std::string>> answerSets(const std::vector<G_RULE>& rules,
                                           const std::set<std::string>& facts,
                                           const std::vector<std::string>& candidates) {
    std::set<std::set<std::string>> result;
    // Each mask is one subset of the candidates, so the work doubles with every atom. The shift
    // needs fewer than 32 candidates; the caller stops at 15, which is 32768 subsets.
    for (uint32_t mask = 0; mask < (1u << candidates.size()); ++mask) {
        std::set<std::string> model = facts;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (mask >> i & 1) model.insert(candidates[i]);
        }
        // Positive atoms are looked up in the given set but negative ones always in model. That is
        // what makes the loop below compute over the reduct: the candidate fixes negation while
        // the least model grows.
        const auto holds = [&](const G_RULE& rule, const std::set<std::string>& in) {
            for (const std::string& atom : rule.positive) {
                if (!in.count(atom)) return false;
            }
            for (const std::string& atom : rule.negative) {
                if (model.count(atom)) return false;
            }
            return true;
        };
        bool violated = false;
        for (const G_RULE& rule : rules)
            violated = violated || (rule.head.empty() && holds(rule, model));
        if (violated) continue;
        std::set<std::string> least = facts;
        for (bool grew = true; grew;) {
            grew = false;
            for (const G_RULE& rule : rules) {
                // The insertion runs only for a rule whose body holds, and .second is true only
                // for a new atom, so the loop ends after a pass that adds nothing.
                if (!rule.head.empty() && holds(rule, least) && least.insert(rule.head[0]).second) {
                    grew = true;
                }
            }
        }
        // For a :- not b and b :- not a, the candidate {a} rebuilds itself and is kept. The empty
        // set yields {a, b} and the set {a, b} yields nothing, so both are rejected.
        if (least == model) result.insert(model);
    }
    return result;
}

// The whole Herbrand instantiation of `p`, EDB and built-in literals
// evaluated away.
std::vector<G_RULE> fullGrounding(const R_PROGRAM& p) {
    std::vector<G_RULE> ground;
    for (const R_RULE& rule : p.rules) {
        int values[3];
        // Counts through all 27 assignments as three base-3 digits: n = 14 gives X = 3, Y = 2, Z =
        // 2. A rule with fewer variables yields repeated instances, which change no answer set.
        for (int n = 0; n < DOMAIN_SIZE * DOMAIN_SIZE * DOMAIN_SIZE; ++n) {
            values[0] = 1 + n % 3;
            values[1] = 1 + n / 3 % 3;
            values[2] = 1 + n / 9;
            const auto value = [&](int a) { return a > 0 ? a : values[-a - 1]; };
            // Works on a copy whose variables are replaced by constants, so rule can be
            // instantiated again for the next n.
            const auto text = [&](const R_ATOM& atom) {
                R_ATOM instance = atom;
                for (int& a : instance.arguments)
                    a = value(a);
                return atomText(instance);
            };
            G_RULE instance;
            bool holds = true;
            for (const R_LITERAL& literal : rule.body) {
                const auto& args = literal.atom.arguments;
                if (literal.comparison == "<") {
                    holds = holds && value(args[0]) < value(args[1]);
                } else if (literal.comparison == "!=") {
                    holds = holds && value(args[0]) != value(args[1]);
                } else if (literal.atom.predicate == "dom") {
                    holds = holds != literal.negative;
                } else if (literal.atom.predicate == "e") {
                    // An edge literal is decided by the fact list at once and never reaches the
                    // instance, just as EDB atoms do not appear in the residual program.
                    const bool fact =
                        std::count(p.edges.begin(), p.edges.end(),
                                   std::make_pair(value(args[0]), value(args[1]))) > 0;
                    holds = holds && fact != literal.negative;
                } else {
                    (literal.negative ? instance.negative : instance.positive)
                        .push_back(text(literal.atom));
                }
            }
            // A false decided literal drops the instance; true ones simply vanish, leaving only
            // IDB atoms in the body.
            if (!holds) continue;
            for (const R_ATOM& head : rule.head)
                instance.head.push_back(text(head));
            ground.push_back(instance);
        }
    }
    return ground;
}

// Atoms that can be true at all: the least model with negation ignored.
std::vector<std::string> possibleAtoms(const std::vector<G_RULE>& rules) {
    // Ignoring negation can only add atoms, so every answer set lies within the result and
    // answerSets() need not try any other atom.
    std::set<std::string> possible;
    for (bool grew = true; grew;) {
        grew = false;
        for (const G_RULE& rule : rules) {
            bool holds = true;
            for (const std::string& atom : rule.positive)
                holds = holds && possible.count(atom);
            if (!holds) continue;
            // The insertion stands left of ||, because the other way round it would be skipped as
            // soon as grew is true.
            for (const std::string& atom : rule.head)
                grew = possible.insert(atom).second || grew;
        }
    }
    return {possible.begin(), possible.end()};
}

// Turns a table index back into the text form used by G_RULE. The index has meaning only until the
// tables are reset.
std::string atomText(GROUND_ATOM atom) {
    std::ostringstream out;
    atomTable.atomOf(atom).print(out);
    return out.str();
}

// Adds two steps to the fixture: grounding a text in a chosen mode, and reading the global result
// back as text rules that answerSets() understands.
class OracleTest : public GroundingTest {
  protected:
    // Grounds `text` under one mode; returns the ground program as sorted lines.
    std::vector<std::string> groundUnder(const std::string& text, int ordering, bool semiNaive) {
        SetUp();
        options.OGo = ordering;
        options.OGs = semiNaive;
        read(text);
        InstantiatorStatus status = STATUS_OK;
        const bool grounded = groundProgramRead(&status);
        std::vector<std::string> lines;
        if (!grounded) {
            // Inconsistency is the only accepted reason for a refusal. The marker line makes a
            // refused mode differ from one that produced a program.
            EXPECT_EQ(status, STATUS_INCONSISTENT);
            lines.push_back("inconsistent");
            return lines;
        }
        std::istringstream in(groundText());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // The residual program of the last grounding as G_RULEs, with the atoms
    // derived true.
    static std::vector<G_RULE> residual(std::set<std::string>& trueAtoms,
                                        std::vector<std::string>& candidates) {
        std::vector<G_RULE> rules;
        const INTERPRETATION& I = groundProgram.I;
        // Atoms derived true are kept in the interpretation and not as rules, so they have to be
        // collected here and passed to answerSets() as facts.
        for (uint32_t p = 0; p < I.predicateCount(); ++p) {
            for (const ATOM& atom : I.atoms(INTERPRETATION::POSITIVE, p)) {
                std::ostringstream out;
                atom.print(out);
                trueAtoms.insert(out.str());
            }
        }
        // Only head atoms become candidates: an atom that is neither true nor in the head of a
        // residual rule has no support and is false in every answer set.
        std::set<std::string> heads;
        const auto add = [&](const GROUND_BODY* body, G_RULE rule) {
            // A rule may have no body at all; its head then holds unconditionally.
            if (body) {
                for (GROUND_LITERAL literal : body->literals)
                    (literal.negative ? rule.negative : rule.positive)
                        .push_back(atomText(literal.atom));
            }
            rules.push_back(rule);
        };
        for (const GROUND_RULE& rule : groundProgram.rules) {
            G_RULE g;
            for (GROUND_ATOM atom : rule.head) {
                g.head.push_back(atomText(atom));
                heads.insert(g.head.back());
            }
            add(rule.body.get(), g);
        }
        for (const GROUND_CONSTRAINT& constraint : groundProgram.constraints)
            add(&constraint.body, G_RULE());
        candidates.assign(heads.begin(), heads.end());
        return rules;
    }
};

TEST_F(OracleTest, RandomProgramsGroundTheSameUnderEveryModeAndKeepTheirAnswerSets) {
    int compared = 0;
    // Every fourth seed is disjunctive, so 100 programs are only compared across modes and 300 can
    // go on to the answer set check.
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const bool disjunctive = seed % 4 == 0;
        const R_PROGRAM p = GENERATOR(seed).program(disjunctive);
        const std::string text = programText(p);
        SCOPED_TRACE(text);
        const std::vector<std::string> reference = groundUnder(text, 2, false);
        for (int ordering = 0; ordering <= 2; ++ordering) {
            for (bool semiNaive : {true, false}) {
                // This mode produced the reference, so five modes remain to be compared with it.
                if (ordering == 2 && !semiNaive) continue;
                EXPECT_EQ(groundUnder(text, ordering, semiNaive), reference)
                    << "-OGo" << ordering << (semiNaive ? "" : " -OGs-");
            }
        }
        // answerSets() derives only the first head atom of a rule, which is wrong for a
        // disjunction.
        if (disjunctive) continue;
        // The default mode last, so that its ground program is the one read.
        const bool consistent =
            groundUnder(text, 2, true) != std::vector<std::string>{"inconsistent"};
        const std::vector<G_RULE> full = fullGrounding(p);
        const std::vector<std::string> possible = possibleAtoms(full);
        // The IDB base has 3 + 9 + 3 + 1 = 16 atoms, so only programs in which all of them are
        // possible are skipped.
        if (possible.size() > 15) continue;
        const auto expected = answerSets(full, {}, possible);
        if (!consistent) {
            // A refusal claims that no answer set exists, and the brute force must agree. An
            // accepted program may still have none; both sides are then empty below.
            EXPECT_TRUE(expected.empty());
            continue;
        }
        std::set<std::string> trueAtoms;
        std::vector<std::string> candidates;
        const std::vector<G_RULE> rules = residual(trueAtoms, candidates);
        // Also bounds the enumeration of the residual program by that of the full one.
        ASSERT_LE(candidates.size(), possible.size());
        EXPECT_EQ(answerSets(rules, trueAtoms, candidates), expected);
        ++compared;
    }
    // Keeps the test from passing with hardly any comparison made, since skipped and inconsistent
    // programs are not counted.
    EXPECT_GT(compared, 150);
}

} // namespace
} // namespace qor::test
