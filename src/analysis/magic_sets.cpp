// Disjunctive magic sets: the query's bindings are pushed through the rules
// top-down as adornments, name by name from a last-in first-out queue; every
// rule met is adorned for the name that reached it, which yields the rules
// deriving the magic atoms its body literals need and the rule itself
// restricted by the magic atoms of its head.
#include "analysis/magic_sets.hpp"

#include "analysis/depgraph.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

namespace {

// Origin rule of a registration made for the query itself.
constexpr size_t QUERY_RULE = SIZE_MAX;

enum OriginType : int {
    FROM_QUERY = 0,
    FROM_SINGLE_HEAD = 1, // a rule with one head atom
    FROM_DISJUNCTION = 2, // a rule with several head atoms
};

enum QueueMode : int {
    ALL_RULES = 0,      // every rule of the base predicate
    ALL_BUT_ORIGIN = 1, // all of them except the origin rule at the origin position
    ONLY_ORIGIN = 2,    // only the origin rule at the origin position
};

struct NAME_PARTS {
    std::string_view base;
    std::string_view adornment; // empty when the name has none
};

// A name containing "#query" is adorned only behind a second "#"; other names
// starting with "#" (built-ins, made-up names) never are.
NAME_PARTS splitName(std::string_view name) {
    const size_t last = name.rfind('#');
    if (name.find("#query") != std::string_view::npos) {
        if (name.find('#') == last) return {name, {}};
    } else if (last == std::string_view::npos || name.starts_with('#')) {
        return {name, {}};
    }
    return {name.substr(0, last), name.substr(last + 1)};
}

std::string_view nameOf(uint32_t predicate) {
    return predicateTable.name(predicate);
}

int32_t kindOf(const ATOM& atom) {
    return predicateTable.kind(atom.predicate());
}

bool hasArguments(const ATOM& atom) {
    return !atom.arguments().empty();
}

bool sameArguments(const ATOM& a, const ATOM& b) {
    const std::span<const TERM> x = a.arguments();
    const std::span<const TERM> y = b.arguments();
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

bool hasArgument(const ATOM& atom, uint32_t variable) {
    const std::span<const TERM> arguments = atom.arguments();
    return std::find(arguments.begin(), arguments.end(), TERM::variable(variable)) !=
           arguments.end();
}

using BOUND_SET = std::set<uint32_t>; // variable numbers, in term order

bool isBoundTerm(TERM term, const BOUND_SET& bound) {
    return !term.isVariable() || bound.count(term.value) != 0;
}

// Arguments that are constants or bound variables.
size_t boundCount(const ATOM& atom, const BOUND_SET& bound) {
    const std::span<const TERM> arguments = atom.arguments();
    return static_cast<size_t>(std::count_if(arguments.begin(), arguments.end(),
                                             [&](TERM t) { return isBoundTerm(t, bound); }));
}

bool isBound(const ATOM& atom, const BOUND_SET& bound) {
    return boundCount(atom, bound) != 0;
}

bool isFullyBound(const ATOM& atom, const BOUND_SET& bound) {
    return boundCount(atom, bound) == atom.arguments().size();
}

void addVariables(const ATOM& atom, BOUND_SET& bound) {
    for (TERM term : atom.arguments()) {
        if (term.isVariable()) bound.insert(term.value);
    }
}

// Whether a literal can be evaluated with the bound set: built-ins need
// enough bound arguments to compute, negated literals all of them.
bool usable(const LITERAL& literal, const BOUND_SET& bound) {
    const ATOM& atom = literal.atom;
    if (!hasArguments(atom)) return true;
    const uint32_t predicate = atom.predicate();
    const bool builtin = kindOf(atom) == PREDICATE_BUILTIN;
    const bool computes = predicate == BUILTIN_EQUAL || predicate == BUILTIN_PLUS ||
                          predicate == BUILTIN_TIMES;
    if (!literal.negative) {
        if (!builtin) return true;
        if (isComparisonBuiltin(predicate) && !computes) return isFullyBound(atom, bound);
        if (computes) return isBound(atom, bound);
        return false; // "#int", "#succ"
    }
    return isFullyBound(atom, bound) || (computes && isBound(atom, bound));
}

// Whether the body order keeps `a` before `b`: bound literals before unbound
// ones, database and built-in literals before intensional ones, then the
// literals that bind more.
bool prefer(const LITERAL& a, const LITERAL& b, const BOUND_SET& bound) {
    const int32_t kindA = kindOf(a.atom);
    const int32_t kindB = kindOf(b.atom);
    if (!hasArguments(a.atom)) return kindA == PREDICATE_UNDETERMINED || kindA == PREDICATE_EDB;
    if (!hasArguments(b.atom)) {
        if (kindB == PREDICATE_EDB) return false;
        if (kindB == PREDICATE_IDB) return true;
    }
    const bool boundA = isBound(a.atom, bound);
    const bool boundB = hasArguments(b.atom) && isBound(b.atom, bound);
    const bool databaseA = kindA == PREDICATE_EDB || kindA == PREDICATE_BUILTIN;
    if (boundA && !boundB) return true;
    if (boundA) {
        if (databaseA) return true;
        if (kindB != PREDICATE_IDB) return false;
        if (isFullyBound(a.atom, bound)) return true;
        if (isFullyBound(b.atom, bound)) return false;
        return boundCount(a.atom, bound) >= boundCount(b.atom, bound);
    }
    if (boundB) return false;
    return databaseA || kindB == PREDICATE_IDB;
}

// A rule while it is rewritten: one head atom and its body in order.
struct SINGLE_HEAD_RULE {
    ATOM head;
    std::vector<LITERAL> body;
};

class MAGIC_SETS {
  public:
    MAGIC_SETS(const std::vector<RULE>& rules, bool optimised);
    // False when the query gives no binding, so that nothing changes.
    bool seedGround();
    bool seedNonGround();
    void mainLoop();
    std::vector<RULE> assemble();

  private:
    struct ENTRY {
        bool exists = false;
        int type = FROM_QUERY;
        size_t rule = QUERY_RULE; // index into the input rules
        uint32_t position = 0;    // of the literal in the origin rule, from 1
        bool complete = false;
        int64_t queued = -1; // index of its queue entry, -1 when not queued
    };
    struct QUEUED {
        uint32_t name; // predicate of the registered name
        int mode;
    };

    ENTRY& entry(uint32_t name);
    void enqueue(uint32_t name, int mode);
    void registerName(uint32_t name, int type, size_t rule, uint32_t position);
    uint32_t derivedPredicate(const std::string& name, uint32_t arity, int32_t kind);
    ATOM magicAtom(const ATOM& atom);
    SINGLE_HEAD_RULE shift(const RULE& rule, const ATOM& head) const;
    uint32_t originPosition(const LITERAL& literal, int type, size_t rule) const;
    void place(const LITERAL& literal, BOUND_SET& bound, int type, size_t rule,
               std::vector<LITERAL>& body);
    SINGLE_HEAD_RULE adorn(const SINGLE_HEAD_RULE& shifted, uint32_t name, int type, size_t rule);
    void appendMagicRules(const SINGLE_HEAD_RULE& adorned, std::vector<RULE>& out);
    bool producedElsewhere(const RULE& rule, const ATOM& head, uint32_t name) const;
    RULE modifiedRule(const SINGLE_HEAD_RULE& adorned, const RULE& rule);
    void handle(size_t rule, const ATOM& head, uint32_t name, int type);
    ATOM baseAtom(const ATOM& atom) const;

    const std::vector<RULE>& rules_;
    bool optimised_;
    std::vector<ENTRY> entries_; // per predicate of a registered name
    std::vector<QUEUED> queue_;  // taken from the end
    // Per predicate: the rules with a head atom of it, once per such atom.
    std::vector<std::vector<size_t>> headIndex_;
    // Per predicate: a magic predicate, or a database or built-in predicate
    // met while adorning; these keep their names in the end.
    std::vector<uint8_t> nameSet_;
    std::vector<RULE> magicRules_;
    std::vector<RULE> seedRules_;
    std::vector<RULE> modifiedRules_;
    std::optional<SINGLE_HEAD_RULE> queryRule_; // the adorned "#query" rule
};

MAGIC_SETS::MAGIC_SETS(const std::vector<RULE>& rules, bool optimised)
    : rules_(rules), optimised_(optimised), headIndex_(predicateTable.size()) {
    for (size_t r = 0; r < rules.size(); ++r) {
        for (const ATOM& atom : rules[r].head())
            headIndex_[atom.predicate()].push_back(r);
    }
}

MAGIC_SETS::ENTRY& MAGIC_SETS::entry(uint32_t name) {
    if (name >= entries_.size()) entries_.resize(predicateTable.size());
    return entries_[name];
}

void MAGIC_SETS::enqueue(uint32_t name, int mode) {
    entry(name).queued = static_cast<int64_t>(queue_.size());
    queue_.push_back({name, mode});
}

void MAGIC_SETS::registerName(uint32_t name, int type, size_t rule, uint32_t position) {
    ENTRY& known = entry(name);
    if (!known.exists) {
        known = {true, type, rule, position, type != FROM_DISJUNCTION, -1};
        enqueue(name, type == FROM_DISJUNCTION ? ALL_BUT_ORIGIN : ALL_RULES);
        return;
    }
    if (known.queued >= 0) {
        QUEUED& queued = queue_[static_cast<size_t>(known.queued)];
        if (queued.mode == ALL_BUT_ORIGIN &&
            (type != known.type || rule != known.rule || position != known.position)) {
            queued.mode = ALL_RULES;
            known.complete = true;
        }
        return;
    }
    if (known.complete || (type == known.type && rule == known.rule)) return;
    if (known.rule == QUERY_RULE) return;
    const std::string_view base = splitName(nameOf(name)).base;
    const std::vector<ATOM>& heads = rules_[known.rule].head();
    if (std::any_of(heads.begin(), heads.end(),
                    [&](const ATOM& head) { return nameOf(head.predicate()) == base; })) {
        known.complete = true;
        enqueue(name, ONLY_ORIGIN);
    }
}

uint32_t MAGIC_SETS::derivedPredicate(const std::string& name, uint32_t arity, int32_t kind) {
    const uint32_t predicate = predicateTable.intern(name, arity, kind).index;
    if (predicate >= headIndex_.size()) headIndex_.resize(predicate + 1);
    return predicate;
}

// The atom of "magic#" + the atom's name over its arguments at the bound
// positions of the name's adornment.
ATOM MAGIC_SETS::magicAtom(const ATOM& atom) {
    const std::string_view name = nameOf(atom.predicate());
    const std::string_view adornment = splitName(name).adornment;
    const std::span<const TERM> arguments = atom.arguments();
    std::vector<TERM> bound;
    for (size_t i = 0; i < adornment.size() && i < arguments.size(); ++i) {
        if (adornment[i] == 'b') bound.push_back(arguments[i]);
    }
    const uint32_t predicate =
        derivedPredicate("magic#" + std::string(name), static_cast<uint32_t>(bound.size()),
                         kindOf(atom));
    if (predicate >= nameSet_.size()) nameSet_.resize(predicateTable.size());
    nameSet_[predicate] = 1;
    return ATOM(predicate, bound);
}

// The rule with `head` as its only head atom: the other head atoms follow
// the body, negated.
SINGLE_HEAD_RULE MAGIC_SETS::shift(const RULE& rule, const ATOM& head) const {
    SINGLE_HEAD_RULE shifted{rule.head().size() == 1 ? rule.head().front() : head, {}};
    if (const BODY* body = rule.body()) shifted.body = body->literals();
    if (rule.head().size() == 1) return shifted;
    for (const ATOM& other : rule.head()) {
        if (!(other == head)) shifted.body.push_back(LITERAL{other, true});
    }
    return shifted;
}

// Where the literal stands in the input rule before shifting, from 1 over the
// head atoms and then the body; 0 for the query.
uint32_t MAGIC_SETS::originPosition(const LITERAL& literal, int type, size_t rule) const {
    if (type == FROM_QUERY) return 0;
    const RULE& input = rules_[rule];
    const std::vector<ATOM>& heads = input.head();
    const size_t compared = type == FROM_SINGLE_HEAD ? 1 : heads.size();
    for (size_t h = 0; h < compared && h < heads.size(); ++h) {
        if (literal.atom == heads[h]) return static_cast<uint32_t>(h + 1);
    }
    size_t index = 0;
    if (const BODY* body = input.body()) {
        const std::vector<LITERAL>& literals = body->literals();
        index = static_cast<size_t>(std::find(literals.begin(), literals.end(), literal) -
                                    literals.begin());
    }
    return static_cast<uint32_t>(heads.size() + index + 1);
}

void MAGIC_SETS::place(const LITERAL& literal, BOUND_SET& bound, int type, size_t rule,
                       std::vector<LITERAL>& body) {
    const ATOM& atom = literal.atom;
    const int32_t kind = kindOf(atom);
    if (kind == PREDICATE_IDB && hasArguments(atom)) {
        std::string name(nameOf(atom.predicate()));
        name += '#';
        for (TERM term : atom.arguments())
            name += isBoundTerm(term, bound) ? 'b' : 'f';
        const uint32_t adorned =
            derivedPredicate(name, static_cast<uint32_t>(atom.arguments().size()), kind);
        registerName(adorned, type, rule, originPosition(literal, type, rule));
        body.push_back(LITERAL{ATOM(adorned, atom.arguments()), literal.negative});
        return;
    }
    if (kind == PREDICATE_IDB) {
        registerName(atom.predicate(), type, rule, originPosition(literal, type, rule));
    } else if (kind == PREDICATE_EDB || kind == PREDICATE_BUILTIN) {
        if (atom.predicate() >= nameSet_.size()) nameSet_.resize(predicateTable.size());
        nameSet_[atom.predicate()] = 1;
    }
    body.push_back(literal);
}

// The head under `name`; the body ordered so that every literal is placed as
// soon as it can be evaluated, the preferred one first, each adorned with the
// bindings of the literals before it.
SINGLE_HEAD_RULE MAGIC_SETS::adorn(const SINGLE_HEAD_RULE& shifted, uint32_t name, int type,
                                   size_t rule) {
    const ATOM& head = shifted.head;
    SINGLE_HEAD_RULE adorned{hasArguments(head) ? ATOM(name, head.arguments()) : head, {}};
    const std::string_view adornment = splitName(nameOf(name)).adornment;
    BOUND_SET bound;
    const std::span<const TERM> arguments = head.arguments();
    for (size_t i = 0; i < adornment.size() && i < arguments.size(); ++i) {
        if (adornment[i] == 'b' && arguments[i].isVariable()) bound.insert(arguments[i].value);
    }
    std::vector<LITERAL> remaining = shifted.body;
    for (;;) {
        size_t kept = remaining.size();
        for (size_t i = 0; i < remaining.size(); ++i) {
            if (!usable(remaining[i], bound)) continue;
            if (kept == remaining.size() || !prefer(remaining[kept], remaining[i], bound)) kept = i;
        }
        if (kept == remaining.size()) break;
        const LITERAL literal = remaining[kept];
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(kept));
        const bool binds = isBound(literal.atom, bound);
        place(literal, bound, type, rule, adorned.body);
        if (binds) addVariables(literal.atom, bound);
    }
    for (const LITERAL& literal : remaining)
        place(literal, bound, type, rule, adorned.body);
    return adorned;
}

// For each intensional body literal that needs bindings: the rule deriving
// its magic atom from the head's magic atom and the literals before it that
// carry the bindings there.
void MAGIC_SETS::appendMagicRules(const SINGLE_HEAD_RULE& adorned, std::vector<RULE>& out) {
    const ATOM& head = adorned.head;
    const bool queryHead = nameOf(head.predicate()).find("#query") != std::string_view::npos;
    std::optional<ATOM> headMagic;
    if (!queryHead) headMagic = magicAtom(head);
    const std::vector<LITERAL>& body = adorned.body;
    for (size_t i = 0; i < body.size(); ++i) {
        const ATOM& q = body[i].atom;
        if (kindOf(q) != PREDICATE_IDB) continue;
        const std::string_view adornment = splitName(nameOf(q.predicate())).adornment;
        if (adornment.empty() && hasArguments(q)) continue;
        if (!body[i].negative && q == head) continue;
        ATOM magic = magicAtom(q);
        if (headMagic && magic == *headMagic) continue;
        BODY magicBody;
        if (headMagic) magicBody.add(LITERAL{*headMagic, false});
        BOUND_SET needed;
        const std::span<const TERM> arguments = q.arguments();
        for (size_t k = 0; k < adornment.size() && k < arguments.size(); ++k) {
            if (adornment[k] == 'b' && arguments[k].isVariable()) needed.insert(arguments[k].value);
        }
        for (size_t j = i; j-- > 0;) {
            const LITERAL& literal = body[j];
            if (!hasArguments(literal.atom)) continue;
            const int32_t kind = kindOf(literal.atom);
            bool taken = false;
            for (uint32_t v : needed) {
                if (!hasArgument(literal.atom, v)) continue;
                if (kind != PREDICATE_IDB) {
                    addVariables(literal.atom, needed);
                    taken = true;
                    break;
                }
                const std::string_view letters = splitName(nameOf(literal.atom.predicate())).adornment;
                const std::span<const TERM> own = literal.atom.arguments();
                const size_t first = static_cast<size_t>(
                    std::find(own.begin(), own.end(), TERM::variable(v)) - own.begin());
                if (!usable(literal, needed) || first >= letters.size() || letters[first] != 'f')
                    continue;
                needed.erase(v);
                for (size_t k = 0; k < letters.size() && k < own.size(); ++k) {
                    if (letters[k] == 'b' && own[k].isVariable()) needed.insert(own[k].value);
                }
                taken = true;
                break;
            }
            if (taken || kind == PREDICATE_UNDETERMINED) magicBody.add(literal);
        }
        std::vector<ATOM> magicHead;
        magicHead.push_back(std::move(magic));
        std::optional<BODY> ruleBody;
        if (!magicBody.empty()) ruleBody = std::move(magicBody);
        out.emplace_back(std::move(magicHead), std::move(ruleBody));
    }
}

// The optimised variant: another head atom with the same arguments whose
// adorned name is done already produces the same modified rule.
bool MAGIC_SETS::producedElsewhere(const RULE& rule, const ATOM& head, uint32_t name) const {
    const std::string_view adornment = splitName(nameOf(name)).adornment;
    for (const ATOM& other : rule.head()) {
        if (other == head || !hasArguments(other) || !sameArguments(other, head)) continue;
        std::string otherName(nameOf(other.predicate()));
        otherName += '#';
        otherName += adornment;
        const uint32_t predicate = predicateTable.lookup(otherName);
        if (predicate < entries_.size() && entries_[predicate].exists &&
            entries_[predicate].queued < 0)
            return true;
    }
    return false;
}

// The shifted head atoms go back into the head; every head atom's magic atom
// goes in front of the body, the last head atom's first.
RULE MAGIC_SETS::modifiedRule(const SINGLE_HEAD_RULE& adorned, const RULE& rule) {
    std::vector<ATOM> heads{adorned.head};
    std::vector<LITERAL> rest;
    for (const LITERAL& literal : adorned.body) {
        const bool shiftedBack =
            rule.head().size() > 1 && literal.negative &&
            std::any_of(rule.head().begin(), rule.head().end(), [&](const ATOM& head) {
                return nameOf(head.predicate()) ==
                           splitName(nameOf(literal.atom.predicate())).base &&
                       sameArguments(head, literal.atom);
            });
        if (shiftedBack) {
            heads.push_back(literal.atom);
        } else {
            rest.push_back(literal);
        }
    }
    std::vector<LITERAL> literals;
    for (size_t h = heads.size(); h-- > 0;)
        literals.push_back(LITERAL{magicAtom(heads[h]), false});
    literals.insert(literals.end(), rest.begin(), rest.end());
    return RULE(std::move(heads), BODY(literals));
}

void MAGIC_SETS::handle(size_t rule, const ATOM& head, uint32_t name, int type) {
    const RULE& input = rules_[rule];
    const SINGLE_HEAD_RULE adorned = adorn(shift(input, head), name, type, rule);
    appendMagicRules(adorned, magicRules_);
    if (optimised_ && producedElsewhere(input, head, name)) return;
    modifiedRules_.push_back(modifiedRule(adorned, input));
}

bool MAGIC_SETS::seedGround() {
    const std::vector<LITERAL>& query = *program.query;
    std::vector<ATOM> collected;
    for (size_t i = 0; i < query.size(); ++i) {
        const ATOM& atom = query[i].atom;
        const int32_t kind = kindOf(atom);
        const auto position = static_cast<uint32_t>(i);
        if (kind == PREDICATE_IDB && hasArguments(atom)) {
            const std::string name(std::string(nameOf(atom.predicate())) + '#' +
                                   std::string(atom.arguments().size(), 'b'));
            const uint32_t adorned =
                derivedPredicate(name, static_cast<uint32_t>(atom.arguments().size()), kind);
            if (!entry(adorned).exists) registerName(adorned, FROM_QUERY, QUERY_RULE, position);
            collected.emplace_back(adorned, atom.arguments());
        } else if (!hasArguments(atom) && !entry(atom.predicate()).exists) {
            registerName(atom.predicate(), FROM_QUERY, QUERY_RULE, position);
            if (kind == PREDICATE_IDB) collected.push_back(atom);
        }
    }
    for (const ATOM& atom : collected) {
        std::vector<ATOM> head;
        head.push_back(magicAtom(atom));
        seedRules_.emplace_back(std::move(head), std::nullopt);
    }
    return true;
}

bool MAGIC_SETS::seedNonGround() {
    const uint32_t query = predicateTable.lookup("#query");
    if (query == UINT32_MAX || headIndex_[query].empty()) return false;
    const size_t rule = headIndex_[query].front();
    const RULE& input = rules_[rule];
    const ATOM& head = input.head().front();
    const auto arity = static_cast<uint32_t>(head.arguments().size());
    const uint32_t name =
        derivedPredicate("#query#" + std::string(arity, 'f'), arity, PREDICATE_IDB);
    SINGLE_HEAD_RULE adorned = adorn(shift(input, head), name, FROM_QUERY, rule);
    const bool binds = std::any_of(adorned.body.begin(), adorned.body.end(), [](const LITERAL& l) {
        return kindOf(l.atom) == PREDICATE_IDB && hasArguments(l.atom) &&
               splitName(nameOf(l.atom.predicate())).adornment.find('b') != std::string_view::npos;
    });
    if (!binds) return false;
    bool variables = false;
    for (const LITERAL& literal : adorned.body) {
        if (kindOf(literal.atom) != PREDICATE_IDB) continue;
        ATOM magic = magicAtom(literal.atom);
        if (!magic.isGround()) {
            variables = true;
            continue;
        }
        std::vector<ATOM> magicHead;
        magicHead.push_back(std::move(magic));
        seedRules_.emplace_back(std::move(magicHead), std::nullopt);
    }
    if (variables) appendMagicRules(adorned, seedRules_);
    queryRule_ = std::move(adorned);
    return true;
}

void MAGIC_SETS::mainLoop() {
    while (!queue_.empty()) {
        const QUEUED taken = queue_.back();
        queue_.pop_back();
        entries_[taken.name].queued = -1;
        const ENTRY origin = entries_[taken.name];
        if (taken.mode == ONLY_ORIGIN) {
            const RULE& rule = rules_[origin.rule];
            const size_t heads = rule.head().size();
            const ATOM head = origin.position <= heads
                                  ? rule.head()[origin.position - 1]
                                  : rule.body()->literals()[origin.position - heads - 1].atom;
            handle(origin.rule, head, taken.name, origin.type);
            continue;
        }
        const uint32_t base = predicateTable.lookup(splitName(nameOf(taken.name)).base);
        if (base == UINT32_MAX) continue;
        const std::vector<size_t> rules = headIndex_[base];
        for (size_t r : rules) {
            const std::vector<ATOM>& heads = rules_[r].head();
            const int type = heads.size() == 1 ? FROM_SINGLE_HEAD : FROM_DISJUNCTION;
            for (size_t h = 0; h < heads.size(); ++h) {
                if (heads[h].predicate() != base) continue;
                if (taken.mode == ALL_BUT_ORIGIN && heads.size() > 1 && r == origin.rule &&
                    h + 1 == origin.position)
                    continue;
                handle(r, heads[h], taken.name, type);
            }
        }
    }
}

// Adorned intensional atoms take their base names back; magic atoms and the
// names of the name set keep theirs.
ATOM MAGIC_SETS::baseAtom(const ATOM& atom) const {
    const uint32_t predicate = atom.predicate();
    if (!hasArguments(atom) || kindOf(atom) != PREDICATE_IDB ||
        (predicate < nameSet_.size() && nameSet_[predicate]))
        return atom;
    const uint32_t base = predicateTable.lookup(splitName(nameOf(predicate)).base);
    return base == UINT32_MAX ? atom : ATOM(base, atom.arguments());
}

std::vector<RULE> MAGIC_SETS::assemble() {
    std::vector<RULE> assembled;
    assembled.reserve(magicRules_.size() + seedRules_.size() + modifiedRules_.size() + 1);
    for (std::vector<RULE>* part : {&magicRules_, &seedRules_, &modifiedRules_}) {
        for (RULE& rule : *part)
            assembled.push_back(std::move(rule));
    }
    if (queryRule_) {
        std::vector<ATOM> head;
        head.push_back(queryRule_->head);
        assembled.emplace_back(std::move(head), BODY(queryRule_->body));
    }
    for (RULE& rule : assembled) {
        for (ATOM& atom : rule.head())
            atom = baseAtom(atom);
        if (BODY* body = rule.body()) {
            for (LITERAL& literal : body->literals())
                literal.atom = baseAtom(literal.atom);
        }
    }
    return assembled;
}

} // namespace

void magicSetsRewriting(bool queryGround, bool optimised) {
    // The rewriting drops the rules the query does not reach. Under
    // unstratified negation those may leave the program without answer sets
    // (p :- not p.), and dropping them would make up answers; with stratified
    // negation and no constraints of its own every program has answer sets,
    // and the rewriting keeps the answers.
    const DEPGRAPH graph(program.rules, {}, DEPGRAPH_PREDICATES | DEPGRAPH_NEGATION_DISJUNCTION);
    if (!graph.isStratified()) return;
    MAGIC_SETS rewriting(program.rules, optimised);
    if (queryGround ? !rewriting.seedGround() : !rewriting.seedNonGround()) return;
    rewriting.mainLoop();
    program.rules = rewriting.assemble();
}

} // namespace qor
